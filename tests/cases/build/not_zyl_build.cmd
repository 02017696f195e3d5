build not_zyl.txt -o out
