check else_chain.zyl; ulimit -v 400000
