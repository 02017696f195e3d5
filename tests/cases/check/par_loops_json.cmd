effects --parallel --json par_loops.zyl
