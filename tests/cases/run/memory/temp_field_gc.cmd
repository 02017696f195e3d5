run temp_field.zyl
