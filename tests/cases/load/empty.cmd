load empty
