#!/usr/bin/env bash
# AArch64 code: the programs the other benchmarks time against C (binary
# trees, maps, sort, word count) built for aarch64-linux with `zyl build`
# and their C twins with aarch64-linux-gnu-gcc -O2, run in turn under the
# same qemu-aarch64; every pair must print the same. Prints each time, the
# ratio and the geometric mean (aim: within 1.5x, a rough guide under
# emulation), then the build time of a generated 10,000-line program for
# aarch64-linux beside x86_64-linux (aim: no slower).
# Usage: bench/a64.sh [ZYL_EXE]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
for tool in qemu-aarch64 aarch64-linux-gnu-gcc; do
  command -v "$tool" >/dev/null || { echo "a64.sh needs $tool" >&2; exit 2; }
done
export QEMU_LD_PREFIX="${QEMU_LD_PREFIX:-/usr/aarch64-linux-gnu}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export ZYL_CACHE_DIR="$tmp/cache"

# piece SCRIPT FILE: the text another benchmark writes to $tmp/FILE with a
# here-document.
piece() {
  awk -v f="$2" '
    !on && index($0, "cat >\"$tmp/" f "\" <<") == 1 {
      end = $0; sub(/.*<</, "", end); gsub(/\047/, "", end); on = 1; next
    }
    on && $0 == end { exit }
    on { print }' "$ROOT/bench/$1"
}
MAPS_N=1000000
piece maps.sh maps.zyl | sed "s/\\\$N/$MAPS_N/" >"$tmp/maps.zyl"
piece maps.sh maps.c >"$tmp/maps.c"
piece sort.sh sort.zyl >"$tmp/sort.zyl"
piece sort.sh sort.c >"$tmp/sort.c"
cp "$ROOT/bench/opt/trees.zyl" "$ROOT/bench/opt/trees.c" "$tmp/"
cp "$ROOT/bench/opt/wordcount.zyl" "$ROOT/bench/opt/wordcount.c" "$tmp/"

now() { date +%s.%N; }
secs() { echo "$2 - $1" | bc -l; }
names=(trees maps sort wordcount)
printf '%-10s %9s %9s %7s\n' program gcc-O2 zyl ratio
logs=""
for n in "${names[@]}"; do
  args=()
  [ "$n" = maps ] && args=("$MAPS_N")
  "$EXE" build "$tmp/$n.zyl" -o "$tmp/$n" --target aarch64-linux
  aarch64-linux-gnu-gcc -O2 -ffp-contract=off -o "$tmp/${n}_c" "$tmp/$n.c" -lm
  t0=$(now); qemu-aarch64 "$tmp/${n}_c" "${args[@]}" >"$tmp/$n.c.out"; t1=$(now)
  qemu-aarch64 "$tmp/$n" >"$tmp/$n.z.out"; t2=$(now)
  if ! cmp -s "$tmp/$n.c.out" "$tmp/$n.z.out"; then
    echo "$n: the zyl and C programs print different results" >&2
    diff "$tmp/$n.c.out" "$tmp/$n.z.out" | head -n 10 >&2
    exit 1
  fi
  c=$(secs "$t0" "$t1") z=$(secs "$t1" "$t2")
  r=$(echo "$z / $c" | bc -l)
  logs="$logs + l($r)"
  printf '%-10s %8.2fs %8.2fs %6.2fx\n' "$n" "$c" "$z" "$r"
done
printf 'geometric mean: %.2fx\n' "$(echo "e((0 $logs) / ${#names[@]})" | bc -l)"

# A 10,000-line program: 900 functions of loops, branches, arithmetic and
# calls, and a main calling each.
python3 - "$tmp/big.zyl" <<'PY'
import sys
out = []
for i in range(900):
    out += [f"fn f{i}(n int) int",
            f"    mut s := {i}",
            "    mut k := 0",
            "    while k < n",
            f"        if k % {i % 7 + 2} == 0",
            f"            s += k * {i % 13 + 1}",
            "        else",
            f"            s -= k / {i % 5 + 1}",
            "        k += 1",
            f"    s + f{i - 1}(n - 1)" if i else "    s",
            ""]
out.append("fn main()")
out.append("    mut t := 0")
for i in range(0, 900, 9):
    out.append(f"    t += f{i}(3)")
out.append('    print("{t}")')
open(sys.argv[1], "w").write("\n".join(out) + "\n")
PY
for t in x86_64-linux aarch64-linux; do
  t0=$(now)
  "$EXE" build "$tmp/big.zyl" -o "$tmp/big-$t" --target "$t" --no-cache
  t1=$(now)
  printf 'build of %s lines for %-14s %6.2fs\n' "$(wc -l <"$tmp/big.zyl")" "$t:" "$(secs "$t0" "$t1")"
done
