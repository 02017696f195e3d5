api --refs src/locals.zyl 15 11
