api --type src/locals.zyl 9 5
