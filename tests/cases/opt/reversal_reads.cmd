mir --passes swaps reversal_reads.mir
