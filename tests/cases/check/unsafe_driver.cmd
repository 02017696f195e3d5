check --unsafe driver --no-tests clean.zyl
