effects --parallel par_field_apart.zyl
