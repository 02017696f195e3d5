mir slices_read.zyl
