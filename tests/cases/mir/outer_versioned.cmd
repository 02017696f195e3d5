mir outer_versioned.zyl
