run --timeout 20000 timed_lists.zyl
