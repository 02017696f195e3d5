run place_spin_woken.zyl
