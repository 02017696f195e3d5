fmt --check b.zyl
