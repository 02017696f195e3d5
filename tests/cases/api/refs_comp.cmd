api --refs src/locals.zyl 14 12
