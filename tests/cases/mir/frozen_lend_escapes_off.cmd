mir ../run/memory/frozen_lend_escapes.zyl "$ZYL_ROOT/compiler/rt/native"
