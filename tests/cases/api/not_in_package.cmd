api --refs src/pkg src/lib.zyl 1 4
