run small_build.zyl
