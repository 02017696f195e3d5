run --timeout 600000 woken_two_spin.zyl
