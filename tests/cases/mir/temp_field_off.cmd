mir ../run/memory/temp_field.zyl "$ZYL_ROOT/compiler/rt/native"
