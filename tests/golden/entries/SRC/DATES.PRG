* Date helpers
RETURN (nLeftover)
FUNCTION	DayOfYear( dDate )
   LOCAL nDays := dDate - CToD( "01/01/" + Str( Year( dDate ) ) )
RETURN (nDays + 1)

FUNCTION NoParens
   RETURN .T.

Static Function MixedCase( a,, b )
   IF a == NIL
      RETURN ( "none" )
   ENDIF
RETURN ( a + b )