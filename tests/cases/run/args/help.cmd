run tool.zyl --help
