mir list_ranges.zyl
