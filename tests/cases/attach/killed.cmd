attach $("$EXE" run killed_program.zyl TERM >"$TMPDIR/out" 2>&1; "$EXE" run killed_program.zyl INT >>"$TMPDIR/out" 2>&1)
