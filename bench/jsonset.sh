#!/usr/bin/env bash
# `Json.set` building one object of N members (default 20000), then every
# tenth set again, beside a Go twin that keeps its members in a slice and
# sets them in place: best wall time of ROUNDS (3) and the peak, and the
# same program with ZYL_OPT_OFF=jsonset, which copies the member list at
# every set.
# Usage: bench/jsonset.sh [ZYL_EXE] [N] [ROUNDS]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
N="${2:-20000}"
ROUNDS="${3:-3}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
command -v go >/dev/null || { echo "jsonset.sh needs go (Debian: golang-go)" >&2; exit 2; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export GOCACHE="$tmp/gocache" GO111MODULE=off ZYL_CACHE_DIR="$tmp/cache"
go build -o "$tmp/go" "$ROOT/bench/jsonset/jsonset.go"
"$EXE" build "$ROOT/bench/jsonset/jsonset.zyl" -o "$tmp/zyl" >/dev/null
ZYL_OPT_OFF=jsonset "$EXE" build "$ROOT/bench/jsonset/jsonset.zyl" -o "$tmp/zyl_off" >/dev/null
[ "$("$tmp/go" "$N")" = "$("$tmp/zyl" "$N")" ] || { echo "jsonset.sh: the twins disagree" >&2; exit 1; }
best() {
  local b="" m=""
  for _ in $(seq "$ROUNDS"); do
    /usr/bin/time -f "%e %M" -o "$tmp/t" "$@" >/dev/null
    read -r t k <"$tmp/t"
    if [ -z "$b" ] || awk -v a="$t" -v b="$b" 'BEGIN{exit !(a < b)}'; then b=$t m=$k; fi
  done
  echo "$b $m"
}
read -r gt gm <<<"$(best "$tmp/go" "$N")"
for side in zyl zyl_off; do
  read -r t m <<<"$(best "$tmp/$side" "$N")"
  awk -v s="$side" -v t="$t" -v m="$m" -v gt="$gt" -v gm="$gm" \
    'BEGIN{printf "%-8s %6.2f s %7d KB   Go %5.2f s %6d KB   %5.2fx time %5.2fx peak\n", s, t, m, gt, gm, t/gt, m/gm}'
done
