mir heap_sift.zyl
