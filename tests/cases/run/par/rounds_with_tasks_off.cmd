run rounds_with_tasks.zyl
