run memo_trap.zyl
