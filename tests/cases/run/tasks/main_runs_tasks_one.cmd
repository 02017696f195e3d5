run main_runs_tasks.zyl
