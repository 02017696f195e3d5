mir --passes fill fresh_fills.mir
