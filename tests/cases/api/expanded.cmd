api --expanded src/derived.zyl
