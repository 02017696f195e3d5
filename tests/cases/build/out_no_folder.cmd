build first_build.zyl -o no/such/folder/prog
