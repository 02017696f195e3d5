run --timeout 3600000 woken_two_spin.zyl
