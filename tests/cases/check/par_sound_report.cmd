effects --parallel par_sound.zyl
