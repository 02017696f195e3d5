check --policy-out /dev/null clean.zyl
