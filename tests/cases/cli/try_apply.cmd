try calc.zyl --set B.edit --set A.edit --apply
