build /dev/zero -o out
