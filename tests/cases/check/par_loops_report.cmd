effects --parallel par_loops.zyl
