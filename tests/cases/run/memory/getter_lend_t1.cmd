run getter_lend.zyl
