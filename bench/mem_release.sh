#!/usr/bin/env bash
# Whether memory handed back stays out: a program builds a tree of about
# 80 MB, drops it and runs on for SECS seconds (default 60) with a heap of a
# few MB; its resident size is read five times a second. Printed: the peak,
# the size at 5 s, the largest size in the last ten seconds and the part of
# it in huge pages. The kernel's huge-page merger scans every ten seconds or
# so, and all processes share its budget, so a creep shows only in a run of
# a minute or so, and not in every run; with a second compiler both builds
# run at the same time, under the same scans.
# Usage: bench/mem_release.sh [ZYL_EXE [BEFORE_EXE BEFORE_ROOT]]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
BEFORE="${2:-}"
BEFORE_ROOT="${3:-$ROOT}"
SECS="${SECS:-60}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
pids=""
trap 'for p in $pids; do kill "$p" 2>/dev/null || true; done; rm -rf "$tmp"' EXIT

cat >"$tmp/drop.zyl" <<'ZYL'
struct Node
    kids List[Node]

fn make(d int) Node
    if d == 0
        return Node(kids: [])
    Node(kids: [make(d - 1), make(d - 1)])

fn check(t Node) int
    mut n := 1
    for k in t.kids
        n += check(k)
    n

fn main()
    print("{check(make(20))}")
    mut total := 0
    while true
        total += check(make(10))
ZYL
"$EXE" build "$tmp/drop.zyl" -o "$tmp/new.exe"
[ -n "$BEFORE" ] && ZYL_ROOT="$BEFORE_ROOT" "$BEFORE" build "$tmp/drop.zyl" -o "$tmp/before.exe"

rss() { awk '/^VmRSS:/ { print int($2 / 1024) }' "/proc/$1/status" 2>/dev/null || echo 0; }
huge() { awk '/^AnonHugePages:/ { print int($2 / 1024) }' "/proc/$1/smaps_rollup" 2>/dev/null || echo 0; }

names="${BEFORE:+before} new"
declare -A pid peak five late
for n in $names; do
  "$tmp/$n.exe" >/dev/null &
  pid[$n]=$!
  pids="$pids $!"
  peak[$n]=0 five[$n]=- late[$n]=0
done
t=0
while [ "$t" -lt $((SECS * 5)) ]; do
  sleep 0.2
  t=$((t + 1))
  for n in $names; do
    r=$(rss "${pid[$n]}")
    [ "$r" -gt "${peak[$n]}" ] && peak[$n]=$r
    [ "$t" = 25 ] && five[$n]=$r
    [ "$t" -gt $(((SECS - 10) * 5)) ] && [ "$r" -gt "${late[$n]}" ] && late[$n]=$r
  done
done
echo "resident MB: peak, at 5 s, largest in the last 10 of $SECS s, in huge pages at the end"
for n in $names; do
  label=zyl
  [ "$n" = before ] && label=before
  printf '%-7s %6s %6s %6s %6s\n' "$label" "${peak[$n]}" "${five[$n]}" "${late[$n]}" "$(huge "${pid[$n]}")"
  kill "${pid[$n]}"
  wait "${pid[$n]}" 2>/dev/null || true
done
