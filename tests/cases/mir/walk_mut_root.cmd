mir walk_mut_root.zyl
