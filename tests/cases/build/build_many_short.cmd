build-many rt x86_64-linux
