check --allow fs= clean.zyl
