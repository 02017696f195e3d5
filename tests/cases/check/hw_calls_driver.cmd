check --unsafe driver --no-fix hw_calls.zyl
