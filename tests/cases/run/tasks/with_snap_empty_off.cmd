run with_snap_empty.zyl
