mir opt_inlined_folded.zyl
