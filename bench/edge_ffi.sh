#!/usr/bin/env bash
# The system edge beside C (gcc -O2) and Go: each line of the report is one
# function below, which builds its programs, runs them interleaved (best of
# three), checks that they print the same and prints times and ratios.
#   c_calls   CALLS (100 million) calls of a C function through `extern c
#             fn`, on the direct entry and on the dynamic path, beside direct
#             C calls. Aim: within 3x.
# A new line is a new function and a word in LINES.
# Usage: bench/edge_ffi.sh [ZYL_EXE] [LINE...] (bench/edge.sh runs it too)
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
[ $# -gt 0 ] && shift
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
. "$ROOT/bench/measure.sh"

RUNS=3
CALLS="${CALLS:-100000000}"

# round NAME CMD...: one run of CMD; BEST[NAME] keeps the fastest seconds.
# Callers interleave their programs by calling this once per round each.
declare -A BEST
round() {
  local name="$1"
  shift
  measure "$name" "$@"
  if [ -z "${BEST[$name]:-}" ] || [ "$(echo "$secs < ${BEST[$name]}" | bc -l)" = 1 ]; then BEST[$name]=$secs; fi
}

# same A B: both programs printed the same.
same() {
  cmp -s "$tmp/$1.out" "$tmp/$2.out" || { echo "$1 and $2 print different results"; diff "$tmp/$1.out" "$tmp/$2.out"; exit 1; }
}

# show LABEL NAME PEER: the time of NAME and its ratio to PEER's.
show() {
  awk -v l="$1" -v a="${BEST[$2]}" -v b="${BEST[$3]}" \
    'BEGIN { printf "  %-24s %6.2f s  %5.2fx\n", l, a, (b > 0 ? a / b : 0) }'
}

c_calls() {
  cat >"$tmp/calls_direct.zyl" <<'ZYL'
extern c fn abs(x i32) i32

fn main()
    mut sum := 0
    unsafe
        for i in 0..@N@
            sum += abs((i - @H@).to_i32()).to_int()
    print(sum)
ZYL
  cat >"$tmp/calls_dyn.zyl" <<'ZYL'
extern c fn labs(x int) int

fn main()
    mut sum := 0
    unsafe
        for i in 0..@N@
            sum += labs(i - @H@)
    print(sum)
ZYL
  cat >"$tmp/calls.c" <<'C'
#include <stdio.h>
#include <stdlib.h>

int main(void) {
    long sum = 0;
    for (long i = 0; i < @N@; i++) sum += labs(i - @H@);
    printf("%ld\n", sum);
    return 0;
}
C
  # abs takes an i32: the values stay within it.
  local h=$((CALLS / 2)) f
  [ "$h" -le 2147483647 ] || { echo "c_calls: CALLS must be at most 4294967294"; exit 2; }
  for f in calls_direct.zyl calls_dyn.zyl calls.c; do
    sed -i "s/@N@/$CALLS/; s/@H@/$h/" "$tmp/$f"
  done
  "$EXE" build "$tmp/calls_direct.zyl" -o "$tmp/calls_direct"
  "$EXE" build "$tmp/calls_dyn.zyl" -o "$tmp/calls_dyn"
  # Without builtins gcc calls labs in libc rather than inlining it.
  gcc -O2 -fno-builtin -o "$tmp/calls_c" "$tmp/calls.c"
  for _ in $(seq "$RUNS"); do
    round calls_direct "$tmp/calls_direct"
    round calls_dyn "$tmp/calls_dyn"
    round calls_c "$tmp/calls_c"
  done
  same calls_direct calls_c
  same calls_dyn calls_c
  echo "$CALLS C calls: $(cat "$tmp/calls_c.out")"
  show "zyl, direct entry" calls_direct calls_c
  show "zyl, dynamic path" calls_dyn calls_c
  show "gcc -O2" calls_c calls_c
}

LINES="c_calls"
for line in ${@:-$LINES}; do
  "$line"
done
