effects --json effects_main.zyl
