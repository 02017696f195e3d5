run rerun_records.zyl
