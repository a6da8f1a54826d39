#include "common.ch"
// Arithmetic helpers: this function file is old
STATIC FUNCTION SumRange( aValues, nFrom, nTo )
   LOCAL nSum := 0, i
   IF nFrom > nTo
      RETURN (0)
   ENDIF
   FOR i := nFrom TO nTo
      nSum += aValues[ i ]
   NEXT
RETURN (nSum)

FUNCTION Today()
   RETURN NIL

FUNCTION PrintReport( cTitle, ;
                      nFirstPage, nLastPage, lLandscape, ;
                      cPortName, nCopies )
   LOCAL lOk := .T.
RETURN (Fetch(lOk))

function IsStatic( x )
   QOut( x )
