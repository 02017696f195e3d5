mir --passes marknonneg,usenonneg nonneg_divisions.mir
