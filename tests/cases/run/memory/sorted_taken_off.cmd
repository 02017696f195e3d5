run sorted_taken.zyl
