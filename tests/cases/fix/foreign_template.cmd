run $(cp foreign_template.src "$TMPDIR/t.zyl"; "$EXE" check "$TMPDIR/t.zyl" >/dev/null 2>&1; echo "$TMPDIR/t.zyl")
