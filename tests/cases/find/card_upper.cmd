card ERRORS
