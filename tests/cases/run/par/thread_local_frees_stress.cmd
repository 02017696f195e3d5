run thread_local_frees.zyl
