check --no-fix $(perl -e 'print "fn main()\n    xs := [", join(", ", 0..30000), "];\n    print(xs.len());\n"' >"$TMPDIR/long.zyl"; echo "$TMPDIR/long.zyl")
