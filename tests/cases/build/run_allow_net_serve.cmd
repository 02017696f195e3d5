run --allow net.serve allow/net_serve.zyl
