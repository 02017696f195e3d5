run leak_growth.zyl
