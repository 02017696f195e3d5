mir mul_hi_halves.zyl
