run --allow fs.reed allow/net_connect.zyl
