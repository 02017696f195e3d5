#!/usr/bin/env bash
# Queues and stacks as a user writes them: a queue of records drained from
# the front with `q = q[1..]` while jobs join at the back, and a stack of ints
# cut from the back with `st = st[..k]` (bench/queues/), beside their C twin
# (an array and a head index, gcc -O2) and Go twin (slices) when `go` is on
# the machine. Best of three at N (default 2000000) elements; then zyl at
# N/100 with and without the in-place edits (ZYL_OPT_OFF=dropfront), where
# each step copies what is left; and zyl at N without the short paths of a
# record list's push and drop (ZYL_OPT_OFF=flatquick), and with them in the
# runtime's entries rather than written inline (ZYL_OPT_OFF=flatends).
# Each row at N gives the peak memory of its best run beside the time.
# Usage: bench/queues.sh [ZYL_EXE] [N]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
N="${2:-2000000}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
SRC="$ROOT/bench/queues"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# best CMD...: the least wall time of three runs, then the peak KB of that run.
best() {
  local b="" k="" t m
  for _ in 1 2 3; do
    /usr/bin/time -f "%e %M" -o "$tmp/time" "$@" >"$tmp/out"
    read -r t m <"$tmp/time"
    if [ -z "$b" ] || awk -v a="$t" -v b="$b" 'BEGIN { exit !(a < b) }'; then b="$t" k="$m"; fi
  done
  printf '%8s %9s' "$b" "$k"
}

gcc -O2 -o "$tmp/c" "$SRC/queues.c"
"$EXE" build "$SRC/queues.zyl" -o "$tmp/z" >/dev/null
ZYL_OPT_OFF=dropfront "$EXE" build "$SRC/queues.zyl" -o "$tmp/z_off" >/dev/null
ZYL_OPT_OFF=flatquick "$EXE" build "$SRC/queues.zyl" -o "$tmp/z_quick_off" >/dev/null
ZYL_OPT_OFF=flatends "$EXE" build "$SRC/queues.zyl" -o "$tmp/z_ends_off" >/dev/null
want="$("$tmp/c" "$N")"
[ "$("$tmp/z" "$N")" = "$want" ] || { echo "queues: zyl prints other output than C" >&2; exit 1; }
printf '%-24s %8s %9s\n' "N=$N" seconds peak_KB
printf '%-24s %8s\n' C "$(best "$tmp/c" "$N")"
printf '%-24s %8s\n' zyl "$(best "$tmp/z" "$N")"
printf '%-24s %8s\n' "zyl flatquick off" "$(best "$tmp/z_quick_off" "$N")"
printf '%-24s %8s\n' "zyl flatends off" "$(best "$tmp/z_ends_off" "$N")"
if command -v go >/dev/null; then
  (cd "$tmp" && cp "$SRC/queues.go" . && go build -o g queues.go)
  printf '%-24s %8s\n' Go "$(best "$tmp/g" "$N")"
fi
small=$((N / 100))
printf '%-24s %8s\n' "zyl N=$small" "$(best "$tmp/z" "$small")"
printf '%-24s %8s\n' "zyl N=$small dropfront off" "$(best "$tmp/z_off" "$small")"
