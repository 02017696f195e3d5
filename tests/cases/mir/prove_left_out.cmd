mir prove_left_out.zyl
