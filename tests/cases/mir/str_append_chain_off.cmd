mir str_append.zyl
