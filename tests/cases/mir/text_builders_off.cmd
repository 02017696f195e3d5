mir text_builders.zyl "$ZYL_ROOT/compiler/rt/native"
