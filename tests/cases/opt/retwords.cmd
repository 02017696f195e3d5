mir --passes retwords retwords.mir
