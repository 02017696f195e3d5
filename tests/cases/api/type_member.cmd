api --type src/locals.zyl 10 12
