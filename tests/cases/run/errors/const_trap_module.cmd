run const_trap_module/main.zyl
