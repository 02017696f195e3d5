run append_chain.zyl
