run sort_by_text_keys.zyl
