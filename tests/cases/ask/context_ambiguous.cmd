context src/amb.zyl size
