api --tokens --program src/empty.zyl
