check --no-fix $(perl -e 'print "fn main()\n"; print "    print($_, \"$_\")\n" for 1..3000' >"$TMPDIR/many.zyl"; "$EXE" fix "$TMPDIR/many.zyl" >/dev/null 2>&1; echo "$TMPDIR/many.zyl")
