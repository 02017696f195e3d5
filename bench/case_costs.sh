#!/usr/bin/env bash
# Where the case phase's time goes: runs the cases (tests/run_cases.sh, with
# the switch and collector reruns it adds) with a line per run of its
# processor and wall time, then prints the processor seconds of each kind of
# run (plain, switches off, collector stress) and of each case folder, the
# runs that cost most processor time, and those that mostly wait (wall time
# well past processor time: sleeps, time-outs, peers), which hold a slot.
# Pin it as CI's small machine would be: taskset -c 2,3 bench/case_costs.sh run
# Usage: bench/case_costs.sh [-n TOP] [SUITE...]  (ZYL_CASE_TARGET as for
# the cases; ZYL_CASE_CPU=FILE keeps the raw lines)
set -u
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TOP=15
if [ "${1:-}" = -n ]; then TOP="$2"; shift 2; fi
EXE="${ZYL_EXE:-$ROOT/.native/zyl}"
[ -x "$EXE" ] || { echo "case_costs: no compiler at $EXE (build it first: ./zyl check examples/hello.zyl)" >&2; exit 2; }
raw="${ZYL_CASE_CPU:-}"
if [ -z "$raw" ]; then
  raw="$(mktemp)"
  trap 'rm -f "$raw"' EXIT
fi
: >"$raw"
start=$SECONDS
ZYL_VERIFY_PASSES=1 ZYL_CASE_CPU="$raw" ZYL_EXE="$EXE" ZYL_ROOT="$ROOT" bash "$ROOT/tests/run_cases.sh" "$@" | tail -n 1
echo "wall: $((SECONDS - start)) s"
# Each line: USER SYSTEM WALL VARIANT CASE; times as 1m2.5s, 2.5s or 2.5s.
secs='function s(t, m) { sub(/s$/, "", t); if (t ~ /m/) { m = t; sub(/m.*/, "", m); sub(/^[0-9]+m/, "", t); return m * 60 + t } return t + 0 }
  function kind(v) { return v == "plain" ? v : substr(v, 1, index(v, "=") - 1) }'
awk "$secs"'
  { cpu = s($1) + s($2); w = s($3); k[kind($4)] += cpu; n[kind($4)]++; all += cpu; if (w > cpu) idle += w - cpu }
  END {
    printf "processor time: %.1f s in %d runs (%.1f s of waiting beyond it)\n", all, NR, idle
    for (v in k) printf "  %-14s %8.1f s %6d runs\n", v, k[v], n[v]
  }' "$raw"
echo "most processor time by folder (s, folder):"
awk "$secs"'{ f = $5; sub(/\/[^\/]*$/, "", f); dir[f] += s($1) + s($2) } END { for (f in dir) printf "  %7.1f %s\n", dir[f], f }' "$raw" |
  sort -rn | head -n "$TOP"
echo "most processor time (s, run, case):"
awk "$secs"'{ printf "  %7.2f %-14s %s\n", s($1) + s($2), kind($4), $5 }' "$raw" | sort -rn | head -n "$TOP"
echo "most waiting (wall minus processor s, processor s, run, case):"
awk "$secs"'{ c = s($1) + s($2); w = s($3); if (w > c + 0.5) printf "  %7.2f %7.2f %-14s %s\n", w - c, c, kind($4), $5 }' "$raw" |
  sort -rn | head -n "$TOP"
