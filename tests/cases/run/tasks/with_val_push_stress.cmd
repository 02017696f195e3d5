run with_val_push.zyl
