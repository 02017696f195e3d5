mir byte_fill_polled.zyl "$ZYL_ROOT/compiler/rt/native"
