mir select_pick.zyl
