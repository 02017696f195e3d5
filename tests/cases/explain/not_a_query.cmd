explain "std io"
