mir --passes leaftidy tidy_after_leaves.mir
