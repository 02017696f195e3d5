build --no-cache -o "$TMPDIR/prog" $(printf 'the previous build\n' >"$TMPDIR/prog") main.zyl
