run par_log.zyl
