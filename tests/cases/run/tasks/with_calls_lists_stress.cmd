run with_calls_lists.zyl
