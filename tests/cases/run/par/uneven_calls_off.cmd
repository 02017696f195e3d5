run uneven_calls.zyl
