check --no-fix --deny clock,fs effects_chain.zyl
