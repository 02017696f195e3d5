run "../../../../bench/users/voronoi.zyl" -- 20
