#!/bin/sh
# Stands in for the launcher: runs the edited program instead of its tests,
# with the compiler under test (the checkout's launcher might rebuild).
[ "$1" = test ] || exit 9
exec "$ZYL_CASE_EXE" run "$2"
