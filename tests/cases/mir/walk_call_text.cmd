mir walk_call_text.zyl "$ZYL_ROOT/compiler/rt/native"
