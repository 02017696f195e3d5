run quick_calls.zyl
