check --no-fix module_file/util/text.zyl
