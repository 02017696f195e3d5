fmt --check clean.zyl
