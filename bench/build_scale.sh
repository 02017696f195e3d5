#!/usr/bin/env bash
# How a cold build grows with the program: generates programs of about
# 10k, 50k and 200k lines (functions with loops, branches and a call chain)
# in zyl and the same in Go, builds each with an empty cache and `go build`,
# and prints the times, zyl/Go, and the growth from one size to the next.
# Aims: growth near linear (4x the lines, about 4x the time) and each size
# within Go's time. Usage: bench/build_scale.sh [ZYL_EXE] [ROUNDS] [SIZES...]
# (SIZES in functions of 11 lines, default 900 4500 18000).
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
for i in range(n):
    prev = f"f{i-1}(n / 2)" if i else "0"
    z += [f"fn f{i}(n int) int", "    mut s := 0", "    mut k := 0", "    while k < n",
          "        if k % 3 == 0", f"            s += k * {i + 1}", "        else", "            s -= 1",
          "        k += 1", f"    s + {prev}", ""]
    g += [f"func f{i}(n int) int {{", "\ts := 0", "\tk := 0", "\tfor k < n {", "\t\tif k%3 == 0 {",
          f"\t\t\ts += k * {i + 1}", "\t\t} else {", "\t\t\ts -= 1", "\t\t}", "\t\tk += 1", "\t}",
          f"\treturn s + {prev}", "}", ""]
z += ["fn main()", "    mut t := 0"]
g += ["func main() {", "\tt := 0"]
for i in range(0, n, max(1, n // 50)):
    z.append(f"    t += f{i}(20)")
    g.append(f"\tt += f{i}(20)")
z += ["    print(t)", ""]
g += ["\tfmt.Println(t)", "}", ""]
open(f"{d}/p.zyl", "w").write("\n".join(z))
open(f"{d}/p.go", "w").write("\n".join(g))
PY
}

# best TIME of ROUNDS runs of a command, in seconds
best() {
  local b="" t0 t
  for _ in $(seq "$ROUNDS"); do
    t0=$EPOCHREALTIME
    "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    t=$(echo "$EPOCHREALTIME - $t0" | bc)
    if [ -z "$b" ] || [ "$(echo "$t < $b" | bc)" = 1 ]; then b=$t; fi
  done
  echo "$b"
}

cold_zyl() { rm -rf "$tmp/cache"; XDG_CACHE_HOME="$tmp/cache" HOME="$tmp/home" "$EXE" build "$1/p.zyl" -o "$1/pz"; }
cold_go() { rm -rf "$GOCACHE"; (cd "$1" && go build -o pg p.go); }

printf "%8s %10s %10s %8s %8s\n" lines zyl_s go_s zyl/go growth
prev=""
for n in "${sizes[@]}"; do
  d="$tmp/s$n"
  mkdir -p "$d" "$tmp/home"
  gen "$n" "$d"
  lines=$(wc -l <"$d/p.zyl")
  z=$(best cold_zyl "$d")
  g=$(best cold_go "$d")
  [ "$("$d/pz")" = "$("$d/pg")" ] || { echo "the two programs differ at $n" >&2; exit 1; }
  grow=-
  [ -n "$prev" ] && grow=$(printf "%.2f" "$(echo "$z / $prev" | bc -l)")
  printf "%8d %10.2f %10.2f %8.2f %8s\n" "$lines" "$z" "$g" "$(echo "$z / $g" | bc -l)" "$grow"
  prev=$z
done
