check clean.zyl --deny
