#!/usr/bin/env bash
# AArch64 code against gcc -O2, under emulation: binary trees and the word
# count (bench/opt), sorting (bench/sort.sh) and maps (bench/maps.sh), each
# built with `zyl build --target aarch64-linux` and its C twin with
# aarch64-linux-gnu-gcc -O2, both run under the same qemu-aarch64, best of
# three, interleaved. Each pair must print the same. Prints each ratio and
# their geometric mean (aim: within 1.5x; a rough guide, since qemu turns
# each instruction into host code of its own), then the time to build one
# generated 10,000-line program for aarch64-linux beside the time for
# x86_64-linux (aim: no slower).
# Usage: bench/a64.sh [ZYL_EXE]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
export QEMU_LD_PREFIX="${QEMU_LD_PREFIX:-/usr/aarch64-linux-gnu}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export ZYL_CACHE_DIR="$tmp/cache"
for tool in qemu-aarch64 aarch64-linux-gnu-gcc bc; do
  command -v "$tool" >/dev/null || { echo "a64.sh: $tool is missing" >&2; exit 2; }
done

now() { date +%s.%N; }
best() {
  local b="" t0 t1 t k
  for k in 1 2 3; do
    t0=$(now)
    "$@" >"$tmp/last.out"
    t1=$(now)
    t=$(echo "$t1 - $t0" | bc -l)
    if [ -z "$b" ] || [ "$(echo "$t < $b" | bc -l)" = 1 ]; then b=$t; fi
  done
  echo "$b"
}
ratio() { printf '%.2f' "$(echo "$1 / $2" | bc -l)"; }

# heredoc SCRIPT FILE: the text a bench script writes to $tmp/FILE.
heredoc() {
  awk -v f="\"\$tmp/$2\"" '
    $1 == "cat" && index($0, ">" f) { on = 1; split($0, p, "<<"); end = p[2]; gsub(/\047/, "", end); next }
    on && $0 == end { exit }
    on { print }' "$ROOT/bench/$1"
}

cp "$ROOT/bench/opt/trees.zyl" "$ROOT/bench/opt/trees.c" "$tmp/"
cp "$ROOT/bench/opt/wordcount.zyl" "$ROOT/bench/opt/wordcount.c" "$tmp/"
heredoc sort.sh sort.zyl >"$tmp/sort.zyl"
heredoc sort.sh sort.c >"$tmp/sort.c"
heredoc maps.sh maps.zyl | sed 's/\$N/2000000/' >"$tmp/maps.zyl"
heredoc maps.sh maps.c >"$tmp/maps.c"

logs=()
for name in trees wordcount sort maps; do
  "$EXE" build --target aarch64-linux "$tmp/$name.zyl" -o "$tmp/$name.z"
  aarch64-linux-gnu-gcc -O2 -ffp-contract=off -static -o "$tmp/$name.c.exe" "$tmp/$name.c" -lm
  tc=$(best qemu-aarch64 "$tmp/$name.c.exe")
  cp "$tmp/last.out" "$tmp/$name.c.out"
  tz=$(best qemu-aarch64 "$tmp/$name.z")
  if ! cmp -s "$tmp/last.out" "$tmp/$name.c.out"; then
    echo "$name: the AArch64 build prints something else than its C twin" >&2
    diff "$tmp/$name.c.out" "$tmp/last.out" | head -n 5 >&2
    exit 1
  fi
  r=$(ratio "$tz" "$tc")
  logs+=("l($r)")
  printf '%-10s zyl %6.2fs  C %6.2fs  ratio %s\n' "$name" "$tz" "$tc" "$r"
done
sum=$(IFS=+; echo "${logs[*]}")
printf 'geometric mean %.2f (aim: within 1.5)\n' "$(echo "e(($sum) / ${#logs[@]})" | bc -l)"

# A program of 10,000 lines: 1,000 functions of ten lines each.
{
  for k in $(seq 0 999); do
    echo "fn f$k(a int, b int) int"
    echo "    mut s := a"
    echo "    for i in 0..b"
    echo "        if i % 3 == 0"
    echo "            s += i * $k"
    echo "        else"
    echo "            s -= b"
    echo "    xs := [s, a, b]"
    echo "    xs[0] + xs.len()"
    echo ""
  done
  echo "fn main()"
  echo "    mut t := 0"
  for k in $(seq 0 999); do echo "    t += f$k($k, 3)"; done
  echo "    print(t)"
} >"$tmp/big.zyl"
build_time() {
  local b="" t0 t1 t k
  for k in 1 2 3; do
    rm -rf "$ZYL_CACHE_DIR"
    t0=$(now)
    "$EXE" build --target "$1" "$tmp/big.zyl" -o "$tmp/big.$1" >/dev/null
    t1=$(now)
    t=$(echo "$t1 - $t0" | bc -l)
    if [ -z "$b" ] || [ "$(echo "$t < $b" | bc -l)" = 1 ]; then b=$t; fi
  done
  echo "$b"
}
ta=$(build_time aarch64-linux)
tx=$(build_time x86_64-linux)
printf 'build of %s lines: aarch64-linux %.2fs, x86_64-linux %.2fs, ratio %s (aim: no slower)\n' \
  "$(wc -l <"$tmp/big.zyl")" "$ta" "$tx" "$(ratio "$ta" "$tx")"
