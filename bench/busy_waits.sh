#!/usr/bin/env bash
# The runtime's waits on a busy machine: programs whose threads wait for
# each other often (the collector stopping the world and sharing out its
# marking, tasks that wait for tasks) run with ZYL_THREADS=2 and 8, on the
# quiet machine and beside HOGS processes that keep every core busy
# (stress-ng when installed, else `yes` loops; the script starts and stops
# them). A wait that yields the processor gives it away for a whole time
# slice on a busy machine; one that sleeps until its waker's signal runs
# again at once. With a BEFORE revision the programs are also built with
# that revision's runtime (compiler/rt and std of it, with this compiler),
# and both columns come from the same run.
# 1. trees: 16 tasks at a time building and checking trees beside a tree
#    that stays (a heap large enough for the marking to be shared out),
#    so collections stop every thread often.
# 2. spawn: a binary tree of tasks 14 deep, 40 times: each waits for a
#    task it spawned, most often running it in its own place.
# Quiet: best of ROUNDS. Busy: the median of ROUNDS. Aim: the busy times
# well below the before column's; the quiet ones the same.
# Usage: bench/busy_waits.sh [BEFORE_REV] [ROUNDS] [HOGS]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${ZYL_EXE:-$ROOT/.native/zyl}"
BEFORE="${1:-}"
ROUNDS="${2:-5}"
HOGS="${3:-30}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
hogs=()
stop_hogs() {
  local p
  for p in "${hogs[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${hogs[@]}"; do wait "$p" 2>/dev/null || true; done
  hogs=()
}
trap 'stop_hogs; rm -rf "$tmp"' EXIT
export ZYL_CACHE_DIR="$tmp/cache"

# The trees and their check from the binary-trees benchmark, another main.
sed '/^fn main()/,$d' "$ROOT/bench/opt/trees.zyl" >"$tmp/trees.zyl"
cat >>"$tmp/trees.zyl" <<'ZYL'
fn work(d int) int
    mut total := 0
    for i in 0..4
        total += check(make(d))
    total

fn main()
    long := make(18)
    mut total := 0
    for round in 0..12
        mut g := TaskGroup[int]()
        for k in 0..16
            g.add(spawn work(14))
        rs := g.wait_all() else e
            print(e)
            return
        for r in rs
            total += r
    print("{total} {check(long)}")
ZYL

cat >"$tmp/spawn.zyl" <<'ZYL'
fn leaf(n int) int
    xs := [n, n + 1, n + 2]
    xs[0] + xs[2]

fn tree(d int) int
    if d == 0
        return leaf(d)
    a := spawn tree(d - 1)
    b := tree(d - 1)
    (a.wait() else 0) + b

fn main()
    mut total := 0
    for r in 0..40
        total += tree(14)
    print(total)
ZYL

names=(trees spawn)
sides=(after)
for n in "${names[@]}"; do
  "$EXE" build "$tmp/$n.zyl" -o "$tmp/$n.after" >/dev/null
done
if [ -n "$BEFORE" ]; then
  mkdir -p "$tmp/before"
  git -C "$ROOT" archive "$BEFORE" compiler/rt std | tar -x -C "$tmp/before"
  for n in "${names[@]}"; do
    ZYL_COMPILER="$tmp/before/compiler" "$EXE" build "$tmp/$n.zyl" -o "$tmp/$n.before" >/dev/null
  done
  sides=(before after)
fi

# run PROG THREADS: the wall seconds in $secs; the output must match the
# first run's.
run() {
  ZYL_THREADS="$2" /usr/bin/time -f "%e" -o "$tmp/time" "$tmp/$1" >"$tmp/out"
  secs="$(cat "$tmp/time")"
  local base="$tmp/${1%.*}.expected"
  if [ -f "$base" ]; then
    cmp -s "$base" "$tmp/out" || echo "$1: the output differs" >&2
  else
    cp "$tmp/out" "$base"
  fi
}

# series LABEL PICK: ROUNDS runs of every program, side and pool size,
# interleaved; PICK best or median of each.
declare -A got
series() {
  local label="$1" pick="$2" r n s t
  for r in $(seq "$ROUNDS"); do
    for n in "${names[@]}"; do
      for t in 2 8; do
        for s in "${sides[@]}"; do
          run "$n.$s" "$t"
          got[$label.$n.$t.$s]+="$secs "
        done
      done
    done
  done
  for n in "${names[@]}"; do
    for t in 2 8; do
      local line
      line="$(printf '%-6s %-6s ZYL_THREADS=%-2s' "$label" "$n" "$t")"
      for s in "${sides[@]}"; do
        v="$(tr ' ' '\n' <<<"${got[$label.$n.$t.$s]}" | grep . | sort -n |
          awk -v p="$pick" '{ a[NR] = $1 } END { print (p == "best") ? a[1] : a[int((NR + 1) / 2)] }')"
        line+="$(printf '  %s %6.2f s' "$s" "$v")"
      done
      echo "$line"
    done
  done
}

series quiet best
if command -v stress-ng >/dev/null; then
  stress-ng --cpu "$HOGS" --timeout 3600 >/dev/null 2>&1 &
  hogs+=($!)
else
  for _ in $(seq "$HOGS"); do
    yes >/dev/null &
    hogs+=($!)
  done
fi
sleep 1
echo "busy: $HOGS processes keep the cores busy ($(nproc) cores)"
series busy median
stop_hogs
