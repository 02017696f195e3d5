mir flat_runs.zyl
