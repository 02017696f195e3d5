prove --all verdicts.zyl
