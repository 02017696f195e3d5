check --deny fs,disk clean.zyl
