mir pushed_after_reads.zyl
