build missing.zyl --no-cache -o out
