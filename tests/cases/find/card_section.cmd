card errors
