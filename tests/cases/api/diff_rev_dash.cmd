api --diff --rev --output=x src/v1.zyl
