mir const_variants.zyl
