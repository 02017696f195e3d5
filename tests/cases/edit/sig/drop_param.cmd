edit drop_param.zyl --dry-run
