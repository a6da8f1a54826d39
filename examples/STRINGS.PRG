/*
 * STRINGS.PRG - string helpers for the example application
 */

#include "common.ch"

/*
 * PadCenter( cText, nWidth, cFill ) --> cPadded
 */
FUNCTION PadCenter( cText, nWidth, cFill )

   LOCAL nLeft

   DEFAULT cFill TO " "

   IF Len( cText ) >= nWidth
      RETURN ( Left( cText, nWidth ) )
   ENDIF

   nLeft := Int( ( nWidth - Len( cText ) ) / 2 )

   RETURN ( Replicate( cFill, nLeft ) + cText + ;
            Replicate( cFill, nWidth - nLeft - Len( cText ) ) )

/*
 * WordCount( cText ) --> nWords
 */
FUNCTION WordCount( cText )

   LOCAL nWords := 0
   LOCAL lInWord := .F.
   LOCAL nPos

   FOR nPos := 1 TO Len( cText )
      IF SubStr( cText, nPos, 1 ) == " "
         lInWord := .F.
      ELSEIF ! lInWord
         lInWord := .T.
         nWords++
      ENDIF
   NEXT

   RETURN ( nWords )

/*
 * Capitalize( cText ) --> cCapitalized
 * The first letter in capitals, the rest in small letters.
 */
FUNCTION Capitalize( cText )

   IF Empty( cText )
      RETURN ( "" )
   ENDIF

   RETURN ( Upper( Left( cText, 1 ) ) + Lower( SubStr( cText, 2 ) ) )
