effects effects_chain.zyl
