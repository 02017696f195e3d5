run --timeout 120000 timed_lists.zyl
