tokens /dev/zero
