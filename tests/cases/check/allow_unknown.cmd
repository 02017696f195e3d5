check --allow disk clean.zyl
