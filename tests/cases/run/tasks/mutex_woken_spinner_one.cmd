run mutex_woken_spinner.zyl
