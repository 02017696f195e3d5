check --policy-out /nonexistent-dir/policy.txt clean.zyl
