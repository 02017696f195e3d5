fix $(perl -e 'print "fn main()\n    print(1, \"1\")\n", "\n" x 1048576' >"$TMPDIR/long.zyl"; echo "$TMPDIR/long.zyl")
