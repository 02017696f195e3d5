build hello.zyl --timeout 0
