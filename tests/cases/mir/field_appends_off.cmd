mir ../run/text/field_appends.zyl
