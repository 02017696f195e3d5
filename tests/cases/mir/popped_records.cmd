mir popped_records.zyl
