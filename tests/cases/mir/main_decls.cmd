mir main_decls.zyl
