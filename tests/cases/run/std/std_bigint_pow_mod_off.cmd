run std_bigint_pow_mod.zyl
