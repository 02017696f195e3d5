run small_tables.zyl
