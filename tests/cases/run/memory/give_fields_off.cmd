run give_fields.zyl
