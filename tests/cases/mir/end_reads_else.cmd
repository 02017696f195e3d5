mir ../run/collections/end_reads_else.zyl
