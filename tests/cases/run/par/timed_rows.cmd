run --timeout 3600000 timed_rows.zyl
