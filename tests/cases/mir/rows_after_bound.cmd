mir ../run/collections/rows_after_bound.zyl
