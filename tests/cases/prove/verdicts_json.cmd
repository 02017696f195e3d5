prove --json verdicts.zyl
