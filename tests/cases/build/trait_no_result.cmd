build -o "$TMPDIR/prog" trait_no_result.zyl
