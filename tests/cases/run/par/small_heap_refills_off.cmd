run small_heap_refills.zyl
