run ref_trap_defer.zyl
