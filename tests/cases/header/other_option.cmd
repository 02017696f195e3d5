header exports.zyl --json
