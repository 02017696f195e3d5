api --diff --budget 0 src/v1.zyl src/v2.zyl
