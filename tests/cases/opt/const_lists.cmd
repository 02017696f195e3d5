mir --passes constlists const_lists.mir
