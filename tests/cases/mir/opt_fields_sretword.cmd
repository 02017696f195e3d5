mir opt_fields.zyl
