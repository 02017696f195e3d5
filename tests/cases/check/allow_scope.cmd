check --allow clock=1 clean.zyl
