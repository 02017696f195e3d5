mir ../run/collections/counted_lists_inline.zyl
