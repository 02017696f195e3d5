attach $(env --default-signal=INT,TERM "$EXE" run killed_program.zyl TERM >"$TMPDIR/out" 2>&1; env --default-signal=INT,TERM "$EXE" run killed_program.zyl INT >>"$TMPDIR/out" 2>&1)
