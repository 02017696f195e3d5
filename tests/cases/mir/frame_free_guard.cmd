mir ../run/memory/frame_lists.zyl "$ZYL_ROOT/compiler/rt/native"
