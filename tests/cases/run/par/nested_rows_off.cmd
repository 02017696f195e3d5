run nested_rows.zyl
