build slow_allocs_deep.zyl -o "$TMPDIR/deep"
