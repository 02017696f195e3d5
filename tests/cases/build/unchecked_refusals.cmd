build -o "$TMPDIR/prog" unchecked_refusals.zyl
