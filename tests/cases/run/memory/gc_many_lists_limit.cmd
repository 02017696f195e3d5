run gc_many_lists.zyl
