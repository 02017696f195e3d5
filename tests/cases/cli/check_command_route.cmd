check a.zyl b.json
