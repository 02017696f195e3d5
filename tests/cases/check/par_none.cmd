effects --parallel effects_main.zyl
