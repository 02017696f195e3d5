run --timeout 3600000 woken_held_spin.zyl
