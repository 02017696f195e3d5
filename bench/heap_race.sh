#!/usr/bin/env bash
# Texts pushed from eight tasks onto a Mutex[List[str]] (bench/conc/results
# with every line checked against its recomputation), run at THREADS pool
# threads by COPIES loops at once, ROUNDS runs each, so the machine is
# oversubscribed. Prints how many runs had a line whose bytes changed or
# ended on a signal. It showed a fault of the fibers' switch (a task that
# went on on the thread of the one it woke settled that one before its own
# text builder was back in the thread's words, and a collection meanwhile
# freed the builder's buffer): a few runs in a hundred on a 15-core machine
# with 10 copies of 15 threads; none since. bench/fiber_race.sh shows the
# same fault in most runs.
# Usage: bench/heap_race.sh [ZYL_EXE] [COPIES] [ROUNDS] [THREADS]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
COPIES="${2:-10}"
ROUNDS="${3:-12}"
THREADS="${4:-$(nproc)}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export ZYL_CACHE_DIR="$tmp/cache"
cat >"$tmp/lines.zyl" <<'ZYL'
fn result(i int) str
    mut h := 2166136261
    line := "item {i}: {i * 7 % 1000}/{i % 97}"
    for b in line.to_bytes()
        h = ((h ^ b.to_int()) * 16777619) % 4294967296
    "{line} #{h}"

fn work(out Mutex[List[str]], from int, n int)
    for i in from..from + n
        r := result(i)
        with out as mut xs
            xs.push(r)

fn main() ! Trapped
    out := Mutex(List[str]())
    mut g := TaskGroup()
    per := 100000
    for t in 0..8
        g.add(spawn work(out, t * per, per))
    g.wait_all()?
    lines := out.get()
    mut bad := 0
    for l in lines
        sp := l.split(" ")
        n := (sp[1].strip_suffix(":") else sp[1]).to_int() else -1
        if n < 0 or n >= 800000 or result(n) != l
            bad += 1
    print("{lines.len()} lines, {bad} bad")
ZYL
"$EXE" build "$tmp/lines.zyl" -o "$tmp/lines" >/dev/null
for c in $(seq 1 "$COPIES"); do
  (
    for r in $(seq 1 "$ROUNDS"); do
      if out="$(ZYL_THREADS="$THREADS" "$tmp/lines" 2>&1)" && [ "$out" = "800000 lines, 0 bad" ]; then
        echo ok
      else
        echo "bad: $(printf '%s' "$out" | tr -c '[:print:]\n' '?' | tail -n 1)"
      fi
    done >"$tmp/copy$c.log"
  ) &
done
wait
runs=$(cat "$tmp"/copy*.log | wc -l)
bad=$(grep -c '^bad' "$tmp"/copy*.log | awk -F: '{s += $2} END {print s}')
echo "heap_race: $runs runs at $THREADS threads, $COPIES at once: $bad bad"
grep -h '^bad' "$tmp"/copy*.log | sort | uniq -c | head -n 5
