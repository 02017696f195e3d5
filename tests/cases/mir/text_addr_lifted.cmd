mir text_addr_lifted.zyl "$ZYL_ROOT/compiler/rt/native"
