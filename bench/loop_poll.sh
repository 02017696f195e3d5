#!/usr/bin/env bash
# The cost of the time-limit poll in `while` loops and outer range `for`
# loops: builds the same programs with two compilers (BASE without the poll,
# NEW with it) and compares the instructions each executable runs
# (callgrind, repeatable on a busy machine) with no limit set. The corpus:
# every run case program under tests/cases/run/programs that has a `while`
# or `for` loop and needs no input, the optimiser's programs of bench/opt,
# and four loop kernels. Prints each program's counts and the totals.
# Usage: bench/loop_poll.sh BASE_EXE [NEW_EXE]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BASE="${1:?usage: bench/loop_poll.sh BASE_EXE [NEW_EXE]}"
NEW="${2:-$ROOT/.native/zyl}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export ZYL_CACHE_DIR="$tmp/cache"

mkdir -p "$tmp/src"
cat >"$tmp/src/k_sieve.zyl" <<'ZYL'
fn main()
    n := 2000000
    mut marks := [false]
    while marks.len() <= n
        marks.push(false)
    mut count := 0
    mut i := 2
    while i <= n
        if not marks[i]
            count += 1
            mut j := i * i
            while j <= n
                marks[j] = true
                j += i
        i += 1
    print(count)
ZYL
cat >"$tmp/src/k_collatz.zyl" <<'ZYL'
fn main()
    mut best := 0
    mut at := 0
    mut k := 1
    while k < 300000
        mut x := k
        mut steps := 0
        while x != 1
            x = if x % 2 == 0 then x / 2 else 3 * x + 1
            steps += 1
        if steps > best
            best = steps
            at = k
        k += 1
    print("{at} {best}")
ZYL
cat >"$tmp/src/k_scan.zyl" <<'ZYL'
fn main()
    mut text := ""
    for i in 0..20000
        text = text + "word{i % 97} "
    b := text.to_bytes()
    mut spaces := 0
    mut i := 0
    while i < b.len()
        if b[i] == 32
            spaces += 1
        i += 1
    print(spaces)
ZYL
cat >"$tmp/src/k_range.zyl" <<'ZYL'
fn main()
    mut s := 0
    for i in 0..50000000
        s = (s + i * 7) % 1000003
    print(s)
ZYL
for f in "$ROOT"/bench/opt/*.zyl; do cp "$f" "$tmp/src/opt_$(basename "$f")"; done
for f in "$ROOT"/tests/cases/run/programs/*.zyl; do
  n="$(basename "$f" .zyl)"
  grep -qE "while|for " "$f" || continue
  for x in in env cmd status; do [ -e "${f%.zyl}.$x" ] && continue 2; done
  cp "$f" "$tmp/src/$n.zyl"
done

count() {  # count EXE: instructions of one run
  valgrind --tool=callgrind --callgrind-out-file="$tmp/cg.out" "$1" >/dev/null 2>"$tmp/cg.err" </dev/null || true
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$tmp/cg.err"
}

tb=0 tn=0 kb=0 kn=0
printf '%-36s %14s %14s %8s\n' program base new change
for f in "$tmp"/src/*.zyl; do
  n="$(basename "$f" .zyl)"
  "$BASE" build "$f" -o "$tmp/base" >/dev/null 2>&1 || continue
  "$NEW" build "$f" -o "$tmp/new" >/dev/null 2>&1 || continue
  b="$(count "$tmp/base")" && m="$(count "$tmp/new")"
  [ -n "$b" ] && [ -n "$m" ] || continue
  printf '%-36s %14d %14d %7.2f%%\n' "$n" "$b" "$m" "$(echo "($m - $b) * 100 / $b" | bc -l)"
  case "$n" in k_*) kb=$((kb + b)) kn=$((kn + m)) ;; *) tb=$((tb + b)) tn=$((tn + m)) ;; esac
done
printf '%-36s %14d %14d %7.2f%%\n' "programs, total" "$tb" "$tn" "$(echo "($tn - $tb) * 100 / $tb" | bc -l)"
printf '%-36s %14d %14d %7.2f%%\n' "kernels, total" "$kb" "$kn" "$(echo "($kn - $kb) * 100 / $kb" | bc -l)"
