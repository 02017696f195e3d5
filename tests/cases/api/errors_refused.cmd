check-errors --json src/broken.zyl
