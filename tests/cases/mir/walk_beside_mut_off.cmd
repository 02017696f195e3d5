mir walk_beside_mut.zyl
