mir ../run/memory/take_record_calls.zyl
