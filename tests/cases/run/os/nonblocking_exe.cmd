build nonblocking_run.zyl -o "$TMPDIR/nonblocking_run.bin"
