#!/usr/bin/env bash
# Instructions executed (valgrind's callgrind) by the optimiser's programs
# (bench/opt/NAME.zyl) beside their C twins built with gcc -O2, and the
# ratio: a count that a loaded machine doesn't blur, so a change that makes
# the generated code do more work shows at once. Each program must print
# what its C twin prints. Also the same program written with `for` loops
# over ranges where bench/opt/NAME_for.zyl exists, and with the list's own
# methods where NAME_swap.zyl does (their C twin is NAME.c). Last measured
# (n = 10): fannkuch 1.08x; its `for` form 1.24x, where n is a parameter of
# the function, not a constant of main (as in the C twin); its swap form
# 1.95x, most of it the copy of the permutation each round allocates (it
# was 4.2x while each swap was a call of the runtime).
# Usage: bench/opt_instr.sh [ZYL_EXE] [NAME...]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
shift || true
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
names=("$@")
[ ${#names[@]} -eq 0 ] && names=(fannkuch nqueens sieve spectral nbody mandelbrot particles fasta flips)
command -v valgrind >/dev/null || { echo "valgrind is not on this machine"; exit 0; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export ZYL_CACHE_DIR="$tmp/cache"

# irefs EXE: the instructions callgrind counts for one run.
irefs() {
  valgrind --tool=callgrind --callgrind-out-file="$tmp/cg.out" "$@" 2>&1 >"$tmp/last.out" |
    sed -n 's/.*refs: *//p' | tr -d ,
}

printf '%-14s %14s %14s %6s\n' program gcc-O2 zyl ratio
for n in "${names[@]}"; do
  gcc -O2 -ffp-contract=off -o "$tmp/$n.c.exe" "$ROOT/bench/opt/$n.c" -lm
  c=$(irefs "$tmp/$n.c.exe")
  cp "$tmp/last.out" "$tmp/$n.want"
  for src in "$ROOT/bench/opt/$n.zyl" "$ROOT/bench/opt/${n}_for.zyl" "$ROOT/bench/opt/${n}_swap.zyl"; do
    [ -f "$src" ] || continue
    base="$(basename "$src" .zyl)"
    "$EXE" build "$src" -o "$tmp/$base.exe" >/dev/null
    z=$(irefs "$tmp/$base.exe")
    if ! cmp -s "$tmp/$n.want" "$tmp/last.out"; then
      echo "$base prints something else than its C twin"
      exit 1
    fi
    printf '%-14s %14d %14d %6.2f\n' "$base" "$c" "$z" "$(echo "$z / $c" | bc -l)"
  done
done
