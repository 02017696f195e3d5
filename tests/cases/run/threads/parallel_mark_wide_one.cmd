run parallel_mark_wide.zyl
