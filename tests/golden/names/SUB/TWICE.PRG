FUNCTION Twice( n )
RETURN (n * 2)
