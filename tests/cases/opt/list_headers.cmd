mir --passes hdrfwd list_headers.mir
