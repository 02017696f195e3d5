api src/broken.zyl
