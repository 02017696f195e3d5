context src/amb.zyl method:Box.size
