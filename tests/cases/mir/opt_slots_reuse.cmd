mir opt_slots.zyl
