fmt --check --stdout a.zyl
