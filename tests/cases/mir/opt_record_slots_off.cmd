mir opt_record_slots.zyl
