run batch_spinners.zyl
