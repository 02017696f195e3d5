#!/bin/sh
# Stands in for the launcher: tests that fail.
[ "$1" = test ] || exit 9
echo "test broken: failed" >&2
exit 1
