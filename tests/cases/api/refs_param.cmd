api --refs src/locals.zyl 4 19
