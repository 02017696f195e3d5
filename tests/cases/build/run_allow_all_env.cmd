run --allow all allow/net_connect.zyl
