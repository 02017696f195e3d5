mir ../run/memory/give_fields.zyl
