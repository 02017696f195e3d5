help -h
