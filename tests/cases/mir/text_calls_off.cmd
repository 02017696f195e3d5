mir text_calls_off.zyl "$ZYL_ROOT/compiler/rt/native"
