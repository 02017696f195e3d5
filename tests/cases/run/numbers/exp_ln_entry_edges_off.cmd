run exp_ln_entry_edges.zyl
