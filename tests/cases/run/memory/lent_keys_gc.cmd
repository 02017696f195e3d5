run lent_keys.zyl
