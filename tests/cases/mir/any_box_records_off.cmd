mir any_box_records.zyl
