run tool.zyl in -h --out
