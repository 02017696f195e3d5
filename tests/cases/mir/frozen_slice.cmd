mir ../run/memory/frozen_slice.zyl "$ZYL_ROOT/compiler/rt/native"
