mir room_after_sort.zyl
