mir ../run/collections/drop_front_elements.zyl
