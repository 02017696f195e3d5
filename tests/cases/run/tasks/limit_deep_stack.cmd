run --timeout 2000 limit_deep_stack.zyl
