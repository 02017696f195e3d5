mir --passes anyscan any_scans.mir
