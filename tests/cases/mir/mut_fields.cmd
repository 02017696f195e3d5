mir mut_fields.zyl
