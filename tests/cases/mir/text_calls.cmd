mir text_calls.zyl "$ZYL_ROOT/compiler/rt/native"
