api --refs src/locals.zyl 1
