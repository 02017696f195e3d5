api --locals src/locals.zyl 6 5
