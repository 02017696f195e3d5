mir ../run/collections/literal_lists_once.zyl
