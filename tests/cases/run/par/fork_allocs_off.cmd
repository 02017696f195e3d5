run fork_allocs.zyl
