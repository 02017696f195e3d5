edit hunk.zyl --dry-run
