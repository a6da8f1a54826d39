/*
 * REPORT.PRG - a small customer report built on DATES and STRINGS
 */

#include "inkey.ch"
#define REPORT_WIDTH 60

PROCEDURE Main()

   LOCAL nKey

   CLS
   @ 1, 0 SAY PadCenter( "Customer report", REPORT_WIDTH )
   PrintCustomers( "CUSTOMER.DBF", Date() - 30, Date() )

   nKey := Inkey( 0 )
   IF nKey == K_ESC
      QUIT
   ENDIF

   RETURN

/*
 * PrintCustomers( cTable, dFrom, dTo ) --> nPrinted
 * Prints the customers who ordered between two dates.
 */
FUNCTION PrintCustomers( cTable, dFrom, dTo )

   LOCAL nPrinted := 0

   IF ! File( cTable )
      Alert( "Table " + cTable + " not found" )
      RETURN ( -1 )
   ENDIF

   USE ( cTable ) NEW SHARED
   DO WHILE ! Eof()
      IF FIELD->LASTORDER >= dFrom .AND. FIELD->LASTORDER <= dTo
         ? Capitalize( FIELD->NAME ), WorkDays( FIELD->LASTORDER, dTo )
         nPrinted++
      ENDIF
      SKIP
   ENDDO
   CLOSE

   RETURN ( nPrinted )

STATIC FUNCTION ReportTitle( cTitle )

   RETURN ( PadCenter( Upper( cTitle ), REPORT_WIDTH, "=" ) )
