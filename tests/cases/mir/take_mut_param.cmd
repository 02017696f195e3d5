mir ../run/memory/take_mut_param.zyl
