run not_zyl.txt
