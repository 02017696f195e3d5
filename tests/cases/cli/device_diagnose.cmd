diagnose /dev/zero
