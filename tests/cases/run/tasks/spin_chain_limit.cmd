run --timeout 600000 spin_chain.zyl
