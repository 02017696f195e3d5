run tool.zyl -v in.txt -- -x --help
