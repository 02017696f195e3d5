run steal_late.zyl
