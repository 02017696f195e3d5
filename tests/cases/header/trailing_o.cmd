header exports.zyl -o
