mir list_literal_lends.zyl "$ZYL_ROOT/compiler/rt/native"
