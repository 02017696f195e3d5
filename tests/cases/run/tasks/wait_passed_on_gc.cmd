run wait_passed_on.zyl
