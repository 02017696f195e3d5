mir slice_views.zyl "$ZYL_ROOT/compiler/rt/native"
