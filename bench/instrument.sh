#!/usr/bin/env bash
# Instrumented builds: a loop-heavy program built plainly and with
# ZYL_INSTRUMENT=counts, and its C twin with gcc -O2 and gcc -O2 --coverage,
# all four timed in one run (interleaved, best of ROUNDS), then both
# overheads. Aim: the counts overhead within 2x of gcc's coverage overhead.
# Then a traced program producing 10^7 call and return events, its peak
# memory beside the plain run's. Aim: within 10 MB (the trace record has a
# fixed size; events past it are counted, not kept).
# Usage: bench/instrument.sh [ZYL_EXE] [ROUNDS]
set -eu
if [ -z "${EPOCHREALTIME:-}" ]; then echo "instrument.sh needs bash 5 (EPOCHREALTIME)" >&2; exit 2; fi
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
ROUNDS="${2:-5}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export ZYL_CACHE_DIR="$tmp/cache"

cat >"$tmp/loop.zyl" <<'ZYL'
fn step(x int, k int) int
    if x % 2 == 0
        return x / 2 + k
    3 * x + 1

fn main()
    mut total := 0
    mut i := 0
    while i < 30000000
        total = (total + step(i, total % 7)) % 1000003
        i += 1
    print(total)
ZYL
cat >"$tmp/loop.c" <<'C'
#include <stdio.h>
#include <stdint.h>
static int64_t step(int64_t x, int64_t k) {
    if (x % 2 == 0) return x / 2 + k;
    return 3 * x + 1;
}
int main(void) {
    int64_t total = 0;
    for (int64_t i = 0; i < 30000000; i++) total = (total + step(i, total % 7)) % 1000003;
    printf("%lld\n", (long long)total);
    return 0;
}
C
cat >"$tmp/traced.zyl" <<'ZYL'
fn f(n int) int
    n + 1

fn main()
    mut s := 0
    mut i := 0
    while i < 5000000
        s = f(s) % 1000
        i += 1
    print(s)
ZYL

"$EXE" build "$tmp/loop.zyl" -o "$tmp/plain" >/dev/null
ZYL_INSTRUMENT=counts "$EXE" build "$tmp/loop.zyl" -o "$tmp/counts" >/dev/null
gcc -O2 "$tmp/loop.c" -o "$tmp/c_plain"
(cd "$tmp" && gcc -O2 --coverage loop.c -o c_cov)
"$EXE" build "$tmp/traced.zyl" -o "$tmp/tplain" >/dev/null
ZYL_INSTRUMENT=trace "$EXE" build "$tmp/traced.zyl" -o "$tmp/ttrace" >/dev/null

declare -A best
for r in $(seq "$ROUNDS"); do
  for b in plain counts c_plain c_cov; do
    t0=$EPOCHREALTIME
    (cd "$tmp" && ZYL_INSTRUMENT_OUT="$tmp/hits" "./$b" >/dev/null)
    t1=$EPOCHREALTIME
    d=$(echo "$t1 - $t0" | bc -l)
    if [ -z "${best[$b]:-}" ] || [ "$(echo "$d < ${best[$b]}" | bc -l)" = 1 ]; then best[$b]=$d; fi
  done
done
zo=$(echo "${best[counts]} / ${best[plain]}" | bc -l)
co=$(echo "${best[c_cov]} / ${best[c_plain]}" | bc -l)
printf 'zyl plain   %.3f s\nzyl counts  %.3f s  overhead %.2fx\n' "${best[plain]}" "${best[counts]}" "$zo"
printf 'gcc -O2     %.3f s\ngcc cover   %.3f s  overhead %.2fx\n' "${best[c_plain]}" "${best[c_cov]}" "$co"
printf 'counts overhead / coverage overhead: %.2f (aim: at most 2)\n' "$(echo "$zo / $co" | bc -l)"

peak() { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1; }
p0=$(peak "$tmp/tplain")
p1=$(ZYL_TRACE_OUT="$tmp/t.trace" peak "$tmp/ttrace")
printf 'peak memory: plain %d KB, traced (10^7 events) %d KB, difference %.1f MB (aim: within 10 MB)\n' \
  "$p0" "$p1" "$(echo "($p1 - $p0) / 1024" | bc -l)"
