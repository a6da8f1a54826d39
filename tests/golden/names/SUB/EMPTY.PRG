PROCEDURE Main
   ? "nothing here"
RETURN
