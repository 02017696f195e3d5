build first_build.zyl --no-cache -o no/such/folder/prog
