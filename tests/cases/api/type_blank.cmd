api --type src/locals.zyl 3 1
