mir opt_literal_length.zyl
