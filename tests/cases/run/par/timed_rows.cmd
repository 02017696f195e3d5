run --timeout 20000 timed_rows.zyl
