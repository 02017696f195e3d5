run client_kept_methods.zyl
