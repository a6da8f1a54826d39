/*
 * DATES.PRG - date helpers for the example application
 * Compile with: clipper dates /n /w
 */

#include "set.ch"
#define DAYS_IN_WEEK 7

/*
 * DateAddDays( dStart, nDays ) --> dResult
 * Adds a number of days, skipping nothing.
 */
FUNCTION DateAddDays( dStart, nDays )

   IF ValType( nDays ) != "N"
      nDays := 0
   ENDIF

   RETURN ( dStart + nDays )

/*
 * WorkDays( dFrom, dTo ) --> nDays
 * Counts the days from Monday to Friday between two dates.
 */
FUNCTION WorkDays( dFrom, ;
                   dTo )

   LOCAL nCount := 0
   LOCAL dDay

   IF dTo < dFrom
      RETURN ( 0 )
   ENDIF

   FOR dDay := dFrom TO dTo
      IF IsWeekDay( dDay )
         nCount++
      ENDIF
   NEXT

   RETURN ( nCount )

STATIC FUNCTION IsWeekDay( dDay )

   RETURN ( DoW( dDay ) > 1 .AND. DoW( dDay ) < DAYS_IN_WEEK )

/*
 * MonthEnd( dDate ) --> dLastDay
 */
FUNCTION MonthEnd( dDate )

   LOCAL dNext := dDate + 32 - Day( dDate )

   RETURN ( dNext - Day( dNext ) )
