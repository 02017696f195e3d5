docs missing.zyl
