mir take_mut_self.zyl "$ZYL_ROOT/compiler/rt/native"
