mir --passes select branches_to_selects.mir
