check --no-fix $(perl -e 'print "fn main()\n", "    \$\n" x 2000, "    ", "`" x 3000, "\0" x 3000, "\n"' >"$TMPDIR/foreign.zyl"; echo "$TMPDIR/foreign.zyl")
