#!/usr/bin/env bash
# Build speed: generates a 2,000-line program (functions with arithmetic,
# loops, branches, calls and printing) in zyl and the same program in C, and
# reports how a cold `zyl build` (empty cache) compares with `gcc -O0`, and
# how much a cache-hit `zyl run` adds to running the built executable. Then
# the same for hello: a fresh build of a new program with the cache warm,
# and a cache-hit run through the compiler and through the launcher `zyl`
# (which checks that the compiler is up to date with its sources).
# Aims: the build faster than gcc -O0; a cache hit under 5 ms on top of the
# executable, under 10 ms through the launcher; a fresh hello under 0.1 s.
# Usage: bench/build_speed.sh [ZYL_EXE] [ROUNDS]
set -eu
if [ -z "${EPOCHREALTIME:-}" ]; then echo "build_speed.sh needs bash 5 (EPOCHREALTIME)" >&2; exit 2; fi
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
ROUNDS="${2:-5}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

python3 - "$tmp" <<'PY'
import sys
d = sys.argv[1]
N = 180
z, c = [], ["#include <stdio.h>", "#include <stdint.h>", ""]
for i in range(N):
    prev = f"f{i-1}(n / 2)" if i else "0"
    z += [f"fn f{i}(n int) int",
          "    mut s := 0",
          "    mut k := 0",
          "    while k < n",
          "        if k % 3 == 0",
          f"            s += k * {i + 1}",
          "        else",
          "            s -= 1",
          "        k += 1",
          f"    s + {prev}",
          ""]
    c += [f"static int64_t f{i}(int64_t n) {{",
          "    int64_t s = 0;",
          "    int64_t k = 0;",
          "    while (k < n) {",
          "        if (k % 3 == 0)",
          f"            s += k * {i + 1};",
          "        else",
          "            s -= 1;",
          "        k += 1;",
          "    }",
          f"    return s + {prev};",
          "}", ""]
z.append("fn main()")
c.append("int main(void) {")
for i in range(0, N, 1):
    z.append(f"    print(f{i}({i % 17 + 3}))")
    c.append(f"    printf(\"%lld\\n\", (long long)f{i}({i % 17 + 3}));")
c += ["    return 0;", "}"]
open(f"{d}/big.zyl", "w").write("\n".join(z) + "\n")
open(f"{d}/big.c", "w").write("\n".join(c) + "\n")
PY

# Best of ROUNDS, in microseconds. The clock is read without starting a
# process, which would cost as much as the smaller figures measured here.
best() {
  local b="" t0 t1 k
  for ((k = 0; k < ROUNDS; k++)); do
    t0=${EPOCHREALTIME/[.,]/}
    "$@" >/dev/null
    t1=${EPOCHREALTIME/[.,]/}
    local us=$((10#$t1 - 10#$t0))
    if [ -z "$b" ] || [ "$us" -lt "$b" ]; then b=$us; fi
  done
  echo "$b"
}
cold_build() { ZYL_CACHE_DIR="$(mktemp -d "$tmp/cache.XXXX")" "$EXE" build "$tmp/big.zyl" -o "$tmp/big_zyl"; }

echo "program: $(wc -l <"$tmp/big.zyl") lines of zyl, $(wc -l <"$tmp/big.c") lines of C"
zb=$(best cold_build)
gb=$(best gcc -O0 -o "$tmp/big_c" "$tmp/big.c")
if ! cmp -s <("$tmp/big_zyl") <("$tmp/big_c"); then
  echo "the zyl and C programs print different results" >&2
  exit 1
fi
export ZYL_CACHE_DIR="$tmp/warm"
"$EXE" run "$tmp/big.zyl" >/dev/null
hit=$(best "$EXE" run "$tmp/big.zyl")
direct=$(best "$tmp/big_zyl")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "cold zyl build: ${zb} us; gcc -O0: ${gb} us; ratio zyl/gcc: $(ratio "$zb" "$gb") (aim: below 1)"
echo "cache-hit zyl run: ${hit} us; executable alone: ${direct} us; added: $((hit - direct)) us (aim: below 5000)"

printf 'fn main()\n    print("hello")\n' >"$tmp/hello.zyl"
"$EXE" build "$tmp/hello.zyl" -o "$tmp/hello" >/dev/null
# A new program each round: the entry misses, what the cache keeps besides serves.
round=0
fresh_hello() {
  round=$((round + 1))
  printf 'fn main()\n    print("hello %s")\n' "$round" >"$tmp/new.zyl"
  "$EXE" build "$tmp/new.zyl" -o "$tmp/new"
}
fresh=$(best fresh_hello)
"$EXE" run "$tmp/hello.zyl" >/dev/null
hello_hit=$(best "$EXE" run "$tmp/hello.zyl")
hello_direct=$(best "$tmp/hello")
echo "fresh zyl build of hello, cache warm: ${fresh} us (aim: below 100000)"
echo "cache-hit zyl run of hello: ${hello_hit} us; executable alone: ${hello_direct} us; added: $((hello_hit - hello_direct)) us (aim: below 5000)"
if [ "$EXE" -ef "$ROOT/.native/zyl" ]; then
  "$ROOT/zyl" run "$tmp/hello.zyl" >/dev/null
  launched=$(best "$ROOT/zyl" run "$tmp/hello.zyl")
  echo "cache-hit run of hello through the launcher: ${launched} us; added: $((launched - hello_direct)) us (aim: below 10000)"
fi
