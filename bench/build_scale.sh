#!/usr/bin/env bash
# How a cold build grows with the program: generates programs of about
# 10k, 50k and 200k lines (functions with loops, branches and a call chain)
# in zyl and the same in Go and C, builds each with an empty cache, `go build`
# and `gcc -O0` (when there is a gcc), and prints the times, zyl/Go, and the
# growth from one size to the next. Aims: growth near linear (4x the lines,
# about 4x the time) and each size within Go's time.
# Usage: bench/build_scale.sh [ZYL_EXE] [ROUNDS] [SIZES...]
# (SIZES in functions of 11 lines, default 900 4500 18000). With ZYL_OLD set
# to another compiler, that one builds each program too, its rounds taken
# in turn with the first's, so a before and after on a busy machine meet
# the same load; old/new is its time over the first's.
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-$ROOT/.native/zyl}"
ROUNDS="${2:-1}"
shift $(( $# > 2 ? 2 : $# ))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(900 4500 18000)
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
command -v go >/dev/null || { echo "build_scale.sh needs go (Debian: golang-go)" >&2; exit 2; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export GOCACHE="$tmp/gocache" GOFLAGS=-mod=mod GO111MODULE=off

gen() {
  python3 - "$1" "$2" <<'PY'
import sys
n, d = int(sys.argv[1]), sys.argv[2]
z, g = [], ["package main", "", "import \"fmt\"", ""]
c = ["#include <stdio.h>", "#include <stdint.h>", ""]
for i in range(n):
    prev = f"f{i-1}(n / 2)" if i else "0"
    z += [f"fn f{i}(n int) int", "    mut s := 0", "    mut k := 0", "    while k < n",
          "        if k % 3 == 0", f"            s += k * {i + 1}", "        else", "            s -= 1",
          "        k += 1", f"    s + {prev}", ""]
    g += [f"func f{i}(n int) int {{", "\ts := 0", "\tk := 0", "\tfor k < n {", "\t\tif k%3 == 0 {",
          f"\t\t\ts += k * {i + 1}", "\t\t} else {", "\t\t\ts -= 1", "\t\t}", "\t\tk += 1", "\t}",
          f"\treturn s + {prev}", "}", ""]
    c += [f"static int64_t f{i}(int64_t n) {{", "    int64_t s = 0, k = 0;", "    while (k < n) {",
          f"        if (k % 3 == 0) s += k * {i + 1};", "        else s -= 1;", "        k += 1;", "    }",
          f"    return s + {prev};", "}", ""]
z += ["fn main()", "    mut t := 0"]
g += ["func main() {", "\tt := 0"]
c += ["int main(void) {", "    int64_t t = 0;"]
for i in range(0, n, max(1, n // 50)):
    z.append(f"    t += f{i}(20)")
    g.append(f"\tt += f{i}(20)")
    c.append(f"    t += f{i}(20);")
z += ["    print(t)", ""]
g += ["\tfmt.Println(t)", "}", ""]
c += ["    printf(\"%lld\\n\", (long long)t);", "    return 0;", "}", ""]
open(f"{d}/p.zyl", "w").write("\n".join(z))
open(f"{d}/p.go", "w").write("\n".join(g))
open(f"{d}/p.c", "w").write("\n".join(c))
PY
}

OLD="${ZYL_OLD:-}"
CC_EXE="$(command -v gcc || true)"

# the TIME of one run of a command, in seconds
took() {
  local t0=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  echo "$EPOCHREALTIME - $t0" | bc
}
lesser() { if [ -z "$1" ] || [ "$(echo "$2 < $1" | bc)" = 1 ]; then echo "$2"; else echo "$1"; fi; }

cold_zyl() { rm -rf "$tmp/cache"; XDG_CACHE_HOME="$tmp/cache" HOME="$tmp/home" "$1" build "$2/p.zyl" -o "$2/$3"; }
# An executable already there whose build id matches is kept without a
# build: each round starts without it.
cold_go() { rm -rf "$GOCACHE" "$1/pg"; (cd "$1" && go build -o pg p.go); }
cold_c() { "$CC_EXE" -O0 -o "$1/pc" "$1/p.c"; }

head="$(printf "%8s %10s %10s %8s %8s" lines zyl_s go_s zyl/go growth)"
[ -n "$CC_EXE" ] && head+="$(printf " %10s" gcc_O0_s)"
[ -n "$OLD" ] && head+="$(printf " %10s %8s" old_s old/new)"
echo "$head"
prev=""
for n in "${sizes[@]}"; do
  d="$tmp/s$n"
  mkdir -p "$d" "$tmp/home"
  gen "$n" "$d"
  lines=$(wc -l <"$d/p.zyl")
  z="" o="" g="" c=""
  # Best of ROUNDS each, the compilers' runs in turn.
  for _ in $(seq "$ROUNDS"); do
    z=$(lesser "$z" "$(took cold_zyl "$EXE" "$d" pz)")
    [ -n "$OLD" ] && o=$(lesser "$o" "$(took cold_zyl "$OLD" "$d" po)")
    g=$(lesser "$g" "$(took cold_go "$d")")
    [ -n "$CC_EXE" ] && c=$(lesser "$c" "$(took cold_c "$d")")
  done
  [ "$("$d/pz")" = "$("$d/pg")" ] || { echo "the zyl and Go programs differ at $n" >&2; exit 1; }
  [ -z "$CC_EXE" ] || [ "$("$d/pc")" = "$("$d/pg")" ] || { echo "the C and Go programs differ at $n" >&2; exit 1; }
  [ -z "$OLD" ] || cmp -s "$d/pz" "$d/po" || echo "note: the two compilers' executables differ at $n" >&2
  grow=-
  [ -n "$prev" ] && grow=$(printf "%.2f" "$(echo "$z / $prev" | bc -l)")
  row="$(printf "%8d %10.2f %10.2f %8.2f %8s" "$lines" "$z" "$g" "$(echo "$z / $g" | bc -l)" "$grow")"
  [ -n "$CC_EXE" ] && row+="$(printf " %10.2f" "$c")"
  [ -n "$OLD" ] && row+="$(printf " %10.2f %8.2f" "$o" "$(echo "$o / $z" | bc -l)")"
  echo "$row"
  prev=$z
done
