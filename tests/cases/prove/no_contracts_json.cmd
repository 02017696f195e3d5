prove --json no_contracts.zyl --json
