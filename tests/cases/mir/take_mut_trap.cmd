mir ../run/memory/take_mut_trap.zyl
