mir ../run/memory/swap_buffers.zyl "$ZYL_ROOT/compiler/rt/native"
