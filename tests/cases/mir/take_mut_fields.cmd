mir ../run/memory/take_mut_fields.zyl
