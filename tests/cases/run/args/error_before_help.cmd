run tool.zyl --out=x -vo --help
