build nonblocking_run.zyl -o nonblocking_run.bin
