FUNCTION FooPrg( a, b )
   LOCAL c := a + b
RETURN (c)
PROCEDURE Helper
RETURN
