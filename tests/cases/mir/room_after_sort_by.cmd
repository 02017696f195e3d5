mir room_after_sort_by.zyl
