mir par_auto_choice.zyl "$ZYL_ROOT/compiler/rt/native"
