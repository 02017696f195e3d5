header exports.zyl -o /dev/full
