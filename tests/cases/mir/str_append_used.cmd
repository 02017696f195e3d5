mir str_append_used.zyl
