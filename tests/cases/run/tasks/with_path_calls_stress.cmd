run with_path_calls.zyl
