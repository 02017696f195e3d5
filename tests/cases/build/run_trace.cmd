run --trace prog.zyl
