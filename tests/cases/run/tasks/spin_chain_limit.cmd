run --timeout 3600000 spin_chain.zyl
