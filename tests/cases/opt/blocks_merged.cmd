mir --passes merge blocks_merged.mir
