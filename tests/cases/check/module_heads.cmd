check --no-fix module_heads
