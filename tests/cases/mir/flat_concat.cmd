mir flat_concat.zyl
