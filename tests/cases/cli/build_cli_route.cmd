build a.zyl -o out
