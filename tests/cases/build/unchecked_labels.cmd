build -o "$TMPDIR/prog" unchecked_labels.zyl
