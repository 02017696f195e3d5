mir regex_lean_groups.zyl "$ZYL_ROOT/compiler/rt/native"
