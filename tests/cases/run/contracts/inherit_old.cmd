run inherit_old/main.zyl
