FUNCTION Calc( n )
RETURN (n + 1)
