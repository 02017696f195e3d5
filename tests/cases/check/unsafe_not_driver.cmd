check --unsafe clean.zyl
