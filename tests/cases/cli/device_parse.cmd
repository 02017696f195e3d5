parse /dev/zero
