mir --passes constfold sized_ranges.mir
