#!/usr/bin/env bash
# Commands the launcher serves itself, run through it as a user would:
# bash tests/launcher.sh ROOT. Each works in its own temporary folder.
set -u
ROOT="$1"
T="$(mktemp -d)"
trap 'rm -rf "$T"' EXIT
export ZYL_CACHE_DIR="$T/cache" TMPDIR="$T"
unset ZYL_PERF_EXPLAIN
failed=0
fail() { echo "launcher: $1"; failed=1; }

cat >"$T/hot.zyl" <<'ZYL'
use std.io

fn main()
    mut s := 0
    for i in 0..1000
        s += i % 7
    print(s)
    if s > 0
        io.exit(3)
ZYL

# perf FILE: the program's output and status pass through; the report of
# the hottest lines goes to standard error.
(cd "$T" && "$ROOT/zyl" perf hot.zyl >out.txt 2>err.txt)
st=$?
[ "$st" = 3 ] || fail "perf FILE: status $st, not the program's 3"
[ "$(cat "$T/out.txt")" = 2997 ] || fail "perf FILE: output $(cat "$T/out.txt")"
grep -qE '^ +1000  hot.zyl:6  main$' "$T/err.txt" || { fail "perf FILE: no count for line 6"; cat "$T/err.txt"; }
[ "$(ls "$T" | grep -c zyl-perf)" = 0 ] || fail "perf FILE: left its folder behind"

# perf --explain FN FILE needs no variable set by hand.
(cd "$T" && "$ROOT/zyl" perf --explain main hot.zyl >out.txt 2>err.txt) || fail "perf --explain: failed: $(cat "$T/err.txt")"
head -n 1 "$T/out.txt" | grep -qx 'perf main (hot.zyl)' || fail "perf --explain: $(head -n 1 "$T/out.txt")"

[ "$failed" = 0 ] && echo "launcher: all passed"
exit "$failed"
