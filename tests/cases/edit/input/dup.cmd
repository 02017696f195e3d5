edit dup.zyl --dry-run
