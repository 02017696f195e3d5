run --timeout 10000 limit_deep_stack.zyl
