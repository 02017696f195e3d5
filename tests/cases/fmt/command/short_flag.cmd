fmt -w a.zyl
