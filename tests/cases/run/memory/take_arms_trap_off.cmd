run take_arms_trap.zyl
