check --json if_on_int.zyl
