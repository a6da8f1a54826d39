FUNCTION UtilA( x )
RETURN (x)
