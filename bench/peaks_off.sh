#!/usr/bin/env bash
# Peaks and walls of users programs built with some optimisation words off
# ("before") and with them on ("after"), beside their Go twins, in one run:
# ROUNDS (default 5) rounds interleaved, each measure under the quiet lock
# on cores of their own when LOCK names one. Prints the median peak (MB of
# 1,048,576 bytes) and the best wall of each build and their ratios to Go's.
# Usage: bench/peaks_off.sh WORDS PROG... (WORDS as ZYL_OPT_OFF reads them)
# LOCK=/tmp/x.lock CORES=8-14 take the lock and the cores for each measure.
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${ZYL_EXE:-$ROOT/.native/zyl}"
ROUNDS="${ROUNDS:-5}"
words="$1"
shift
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export ZYL_CACHE_DIR="$tmp/cache"
src="$ROOT/bench/users"

for p in "$@"; do
  ZYL_OPT_OFF="$words" "$EXE" build "$src/$p.zyl" -o "$tmp/$p.before"
  "$EXE" build "$src/$p.zyl" -o "$tmp/$p.after"
  (cd "$tmp" && cp "$src/$p.go" . && go build -o "$p.go.exe" "$p.go")
done

# one NAME CMD: appends "wall peak_kb" of one run to $tmp/NAME.runs.
one() {
  local name="$1"
  shift
  local wrap=()
  [ -n "${LOCK:-}" ] && wrap=(flock "$LOCK" taskset -c "${CORES:-8-14}")
  "${wrap[@]}" /usr/bin/time -f "%e %M" -o "$tmp/t" "$@" >"$tmp/$name.out"
  cat "$tmp/t" >>"$tmp/$name.runs"
}

for _ in $(seq "$ROUNDS"); do
  for p in "$@"; do
    for b in go before after; do
      exe="$tmp/$p.$b"
      [ "$b" = go ] && exe="$tmp/$p.go.exe"
      one "$p.$b" "$exe"
    done
    for b in before after; do
      cmp -s "$tmp/$p.go.out" "$tmp/$p.$b.out" || { echo "$p: $b prints other than Go"; exit 1; }
    done
  done
done

# stat NAME: "best_wall median_peak_MB".
stat() {
  local w m
  w="$(sort -n -k1 "$tmp/$1.runs" | head -1 | cut -d' ' -f1)"
  m="$(sort -n -k2 "$tmp/$1.runs" | awk '{ a[NR] = $2 } END { printf "%.1f", a[int((NR + 1) / 2)] / 1024 }')"
  echo "$w $m"
}

printf '%-9s %7s %9s %7s %7s %9s %7s %7s\n' row "Go MB" "before MB" peak/Go time/Go "after MB" peak/Go time/Go
for p in "$@"; do
  read -r gw gm <<<"$(stat "$p.go")"
  read -r bw bm <<<"$(stat "$p.before")"
  read -r aw am <<<"$(stat "$p.after")"
  awk -v p="$p" -v gw="$gw" -v gm="$gm" -v bw="$bw" -v bm="$bm" -v aw="$aw" -v am="$am" 'BEGIN {
    printf "%-9s %7.1f %9.1f %7.2f %7.2f %9.1f %7.2f %7.2f\n", p, gm, bm, bm / gm, bw / gw, am, am / gm, aw / gw }'
done
