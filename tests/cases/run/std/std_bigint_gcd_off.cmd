run std_bigint_gcd.zyl
