build --target aarch64-macos -o prog macos_no_image.zyl
