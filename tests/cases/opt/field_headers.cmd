mir --passes fieldheaders,whilebounds field_headers.mir
