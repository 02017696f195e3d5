effects --parallel par_float_sums.zyl
