fix --dry-run canon.zyl
