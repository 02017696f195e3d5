prove verdicts.zyl no_contracts.zyl
