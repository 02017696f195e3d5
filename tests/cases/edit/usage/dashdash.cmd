edit -- a.zyl
