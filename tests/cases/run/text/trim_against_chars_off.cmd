run trim_against_chars.zyl
