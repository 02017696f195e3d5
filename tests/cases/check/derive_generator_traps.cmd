check --no-fix ../run/derive/trapping.zyl
