mir reversed_prefix.zyl
