mir ../run/memory/frozen_owner.zyl "$ZYL_ROOT/compiler/rt/native"
