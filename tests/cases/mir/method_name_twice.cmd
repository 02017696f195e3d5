mir method_name_twice.zyl
