mir opt_loop_test.zyl
