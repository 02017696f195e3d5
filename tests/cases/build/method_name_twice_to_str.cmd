build -o "$TMPDIR/prog" method_name_twice_to_str.zyl
