run first_build.zyl
