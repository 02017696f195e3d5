check --no-fix ../run/derive/user_derive.zyl
