edit ambiguous.zyl --dry-run
