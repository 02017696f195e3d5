api --text --expanded src/derived.zyl
