mir for_recv_reads.zyl
