load empty empty
