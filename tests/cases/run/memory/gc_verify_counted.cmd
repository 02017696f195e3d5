run gc_trees.zyl
