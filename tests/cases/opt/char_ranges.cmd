mir --passes constfold char_ranges.mir
