mir tuple_heap.zyl
