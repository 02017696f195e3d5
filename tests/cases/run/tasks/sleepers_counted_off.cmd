run sleepers_counted.zyl
