#!/usr/bin/env bash
# Hand-offs between the main task and tasks, beside Go twins that print the
# same bytes (bench/handoff/):
# - groups: 1,200 groups of 8 echo tasks, 200 request-reply turns each
#   between the main task and one of them (paxos's network loop, no work).
# - workpool: 8 workers between two channels of 64, the main task sending
#   200k jobs and summing their results.
# Per row, zyl with the default pool and with ZYL_THREADS=1 (Go with
# GOMAXPROCS=1), each built again with ZYL_OPT_OFF=$OFF (default
# watchlate,wokelate): best wall of 3, that run's CPU time, and the futex
# calls of one run under `strace -f -c` when strace is there.
# Usage: bench/handoff.sh [ZYL_EXE]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
OFF="${OFF:-watchlate,wokelate}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export ZYL_CACHE_DIR="$tmp/cache" GOCACHE="$tmp/gocache"
. "$ROOT/bench/measure.sh"

futexes() {
  command -v strace >/dev/null || { echo -; return; }
  strace -f -c -o "$tmp/st" "$@" >/dev/null
  awk '$NF == "futex" { print $4 }' "$tmp/st" | grep . || echo 0
}

printf '%-10s %-6s %8s %8s %9s\n' row build wall_s cpu_s futex
for p in groups workpool; do
  "$EXE" build "$ROOT/bench/handoff/$p.zyl" -o "$tmp/$p"
  ZYL_CACHE_DIR="$tmp/cache_off" ZYL_OPT_OFF="$OFF" "$EXE" build "$ROOT/bench/handoff/$p.zyl" -o "$tmp/${p}_off"
  (cd "$tmp" && cp "$ROOT/bench/handoff/$p.go" . && go build -o "${p}_go" "$p.go")
  for th in "" 1; do
    for b in "$p" "${p}_off" "${p}_go"; do
      best3 "$b" env ${th:+ZYL_THREADS=$th GOMAXPROCS=$th} "$tmp/$b"
      f="$(futexes env ${th:+ZYL_THREADS=$th GOMAXPROCS=$th} "$tmp/$b")"
      k="${b#"$p"}"
      printf '%-10s %-6s %8s %8s %9s\n' "$p${th:+@$th}" "${k:-_on}" "$best_s" "$best_cpu" "$f"
    done
    cmp -s "$tmp/$p.out" "$tmp/${p}_go.out" || { echo "$p: zyl and Go print different results"; exit 1; }
  done
done
