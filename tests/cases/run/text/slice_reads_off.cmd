run slice_reads.zyl
