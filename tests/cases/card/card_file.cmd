api --card app/net/net.zyl
