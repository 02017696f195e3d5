run copy_frozen.zyl
