run prefix_and_slices.zyl
