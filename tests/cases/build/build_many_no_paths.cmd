build-many rt x86_64-linux 0 0 std
