explain big.tb
