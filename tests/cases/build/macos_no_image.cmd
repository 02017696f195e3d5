build --target aarch64-macos -o "$TMPDIR/prog" macos_no_image.zyl
