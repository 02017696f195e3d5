mir ../run/memory/take_record.zyl
