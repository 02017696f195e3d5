run refill_runs.zyl
