mir --passes hoistheaders headers_hoisted.mir
