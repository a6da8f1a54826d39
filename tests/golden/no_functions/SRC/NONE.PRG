#define FUNCTION_COUNT 0
PROCEDURE Main
   LOCAL bFunct := bOther
   ? "no declarations"
RETURN
