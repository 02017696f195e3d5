mir --passes ivsum sums_that_fit.mir
