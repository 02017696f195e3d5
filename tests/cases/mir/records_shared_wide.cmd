mir records_shared_wide.zyl
