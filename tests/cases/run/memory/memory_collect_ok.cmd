run memory_collect.zyl
