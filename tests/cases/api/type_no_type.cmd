api --type src/locals.zyl 1 1
