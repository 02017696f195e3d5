new .
