header exports.zyl -o "$TMPDIR/exports.h" $(printf '/* the previous header */\n' >"$TMPDIR/exports.h")
