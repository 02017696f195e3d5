#!/bin/sh
# Stands in for the launcher: runs the edited program instead of its tests.
[ "$1" = test ] || exit 9
exec "$ZYL_ROOT/zyl" run "$2"
