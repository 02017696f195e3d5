mir flat_methods.zyl
