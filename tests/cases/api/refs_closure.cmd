api --refs src/locals.zyl 11 26
