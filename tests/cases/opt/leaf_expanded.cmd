mir --passes expand leaf_expanded.mir
