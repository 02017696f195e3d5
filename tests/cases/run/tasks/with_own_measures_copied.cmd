run with_own_measures.zyl
