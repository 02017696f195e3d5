check --no-fix module_file/geo/shapes.zyl
