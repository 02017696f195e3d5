run --timeout 300 limit_deep_stack.zyl
