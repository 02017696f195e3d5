mir ../run/collections/bound_reads.zyl
