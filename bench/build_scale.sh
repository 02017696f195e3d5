#!/usr/bin/env bash
# How a cold build grows with the program: generates programs of about
# 10k, 50k and 200k lines (functions with loops, branches and a call chain)
# in zyl and the same in Go and C, builds each with an empty cache, `go build`
# and `gcc -O0` (when there is a gcc), and prints the times, the zyl
# compiler's peak memory, zyl/Go, and the growth from one size to the next.
# Aims: growth near linear (4x the lines, about 4x the time) and each size
# within Go's time.
# Usage: bench/build_scale.sh [--tables|--loops|--match|--nest] [ZYL_EXE] [ROUNDS] [SIZES...]
# (SIZES in functions of 11 lines, default 900 4500 18000). With --tables
# the program is instead one main holding three tables written out in the
# source, as test vectors or a lookup table are: a list of SIZE records, a
# map of SIZE texts to tuples and a list of SIZE small lists (default 5000
# 20000 80000 rows; Go twins, no C). With ZYL_OLD set to another compiler,
# that one builds each program too, its rounds taken in turn with the
# first's, so a before and after on a busy machine meet the same load;
# old/new is its time over the first's. With --loops the program is one
# main of SIZE loops over a list, each with a branch, as a long test or
# script main is (default 250 1000 4000 loops; Go and C twins). With --match
# it is an enum of SIZE variants, every other one with a payload, and one
# match over it (default 1000 4000 16000 variants; Go and C twins, a switch
# over a tag). With --nest it is SIZE local functions each declared in the
# one before, each reading a local of the one around it (default 50 200 800
# deep; Go twin of nested function literals, no C).
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SHAPE=functions
if [ "${1:-}" = --tables ]; then
  SHAPE=tables
  shift
elif [ "${1:-}" = --loops ]; then
  SHAPE=loops
  shift
elif [ "${1:-}" = --match ]; then
  SHAPE=match
  shift
elif [ "${1:-}" = --nest ]; then
  SHAPE=nest
  shift
fi
EXE="${1:-$ROOT/.native/zyl}"
ROUNDS="${2:-1}"
shift $(( $# > 2 ? 2 : $# ))
sizes=("$@")
if [ ${#sizes[@]} -eq 0 ]; then
  case $SHAPE in
    tables) sizes=(5000 20000 80000) ;;
    loops) sizes=(250 1000 4000) ;;
    match) sizes=(1000 4000 16000) ;;
    nest) sizes=(50 200 800) ;;
    *) sizes=(900 4500 18000) ;;
  esac
fi
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
command -v go >/dev/null || { echo "build_scale.sh needs go (Debian: golang-go)" >&2; exit 2; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export GOCACHE="$tmp/gocache" GOFLAGS=-mod=mod GO111MODULE=off

gen() {
  python3 - "$1" "$2" "$SHAPE" <<'PY'
import sys
n, d, shape = int(sys.argv[1]), sys.argv[2], sys.argv[3]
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
if shape == "tables":
    rows = ", ".join(f'Row(id: {i}, name: "r{i}", w: {i}.25)' for i in range(n))
    pairs = ", ".join(f'"k{i}": ({i}, {i % 97})' for i in range(n))
    small = ", ".join(f"[{i}, {i * 3}]" for i in range(n))
    z = ["struct Row", "    id int", "    name str", "    w float", "",
         "fn main()", f"    rows := [{rows}]", f"    m := {{{pairs}}}", f"    xs := [{small}]",
         "    mut t := 0", "    for r in rows", "        t += r.id + r.name.len()",
         "    for k, v in m", "        t += v.0 + v.1 + k.len()", "    for x in xs", "        t += x[1] - x[0]",
         '    print("{rows.len()} {m.len()} {xs.len()} {t}")', ""]
    grows = ", ".join(f'{{{i}, "r{i}", {i}.25}}' for i in range(n))
    gpairs = ", ".join(f'"k{i}": {{{i}, {i % 97}}}' for i in range(n))
    gsmall = ", ".join(f"{{{i}, {i * 3}}}" for i in range(n))
    g = ["package main", "", 'import "fmt"', "", "type Row struct {", "\tid   int", "\tname string", "\tw    float64", "}", "",
         "type P struct{ a, b int }", "",
         "func main() {", f"\trows := []Row{{{grows}}}", f"\tm := map[string]P{{{gpairs}}}", f"\txs := [][]int{{{gsmall}}}",
         "\tt := 0", "\tfor _, r := range rows {", "\t\tt += r.id + len(r.name)", "\t}",
         "\tfor k, v := range m {", "\t\tt += v.a + v.b + len(k)", "\t}", "\tfor _, x := range xs {", "\t\tt += x[1] - x[0]", "\t}",
         '\tfmt.Printf("%d %d %d %d\\n", len(rows), len(m), len(xs), t)', "}", ""]
    c = []
if shape == "loops":
    z = ["fn main()", "    xs := [3, 1, 4, 1, 5, 9, 2, 6]", "    mut t := 0"]
    g = ["package main", "", 'import "fmt"', "", "func main() {", "\txs := []int{3, 1, 4, 1, 5, 9, 2, 6}", "\tt := 0"]
    c = ["#include <stdio.h>", "#include <stdint.h>", "", "int main(void) {",
         "    int64_t xs[] = {3, 1, 4, 1, 5, 9, 2, 6}, t = 0;"]
    for i in range(n):
        z += ["    for x in xs", "        if x % 2 == 0", f"            t += x * {i + 1}", "        else", "            t -= 1"]
        g += ["\tfor _, x := range xs {", "\t\tif x%2 == 0 {", f"\t\t\tt += x * {i + 1}", "\t\t} else {",
              "\t\t\tt -= 1", "\t\t}", "\t}"]
        c += ["    for (int j = 0; j < 8; j++) {", "        int64_t x = xs[j];", f"        if (x % 2 == 0) t += x * {i + 1};",
              "        else t -= 1;", "    }"]
    z += ["    print(t)", ""]
    g += ["\tfmt.Println(t)", "}", ""]
    c += ["    printf(\"%lld\\n\", (long long)t);", "    return 0;", "}", ""]
if shape == "match":
    z = ["enum E"] + [f"    V{i}(a int)" if i % 2 else f"    V{i}" for i in range(n)] + ["", "fn f(e E) int", "    match e"]
    z += [f"        V{i}(a) => a + {i}" if i % 2 else f"        V{i} => {i}" for i in range(n)]
    z += ["", "fn main()", f"    print(f(E.V0) + f(E.V1(3)) + f(E.V{n - 1}(5)))", ""]
    g = ["package main", "", 'import "fmt"', "", "type E struct{ tag, a int }", "", "func f(e E) int {", "\tswitch e.tag {"]
    c = ["#include <stdio.h>", "#include <stdint.h>", "", "typedef struct { int64_t tag, a; } E;", "",
         "static int64_t f(E e) {", "    switch (e.tag) {"]
    for i in range(n):
        g += [f"\tcase {i}:", f"\t\treturn e.a + {i}" if i % 2 else f"\t\treturn {i}"]
        c.append(f"    case {i}: return e.a + {i};" if i % 2 else f"    case {i}: return {i};")
    g += ["\t}", "\treturn -1", "}", "", "func main() {", f"\tfmt.Println(f(E{{0, 0}}) + f(E{{1, 3}}) + f(E{{{n - 1}, 5}}))", "}", ""]
    c += ["    }", "    return -1;", "}", "", "int main(void) {",
          f"    printf(\"%lld\\n\", (long long)(f((E){{0, 0}}) + f((E){{1, 3}}) + f((E){{{n - 1}, 5}})));", "    return 0;", "}", ""]
if shape == "nest":
    z = ["fn main()", "    x0 := 1"]
    g = ["package main", "", 'import "fmt"', "", "func main() {", "\tx0 := 1"]
    for i in range(n):
        ind = "    " * (i + 1)
        z += [f"{ind}fn g{i}(y{i} int) int", f"{ind}    x{i + 1} := y{i} + x{i} % 7"]
        gi = "\t" * (i + 1)
        g += [f"{gi}var g{i} func(int) int", f"{gi}g{i} = func(y{i} int) int {{", f"{gi}\tx{i + 1} := y{i} + x{i}%7"]
    z.append("    " * (n + 1) + f"x{n}")
    g.append("\t" * (n + 1) + f"return x{n}")
    for i in reversed(range(n)):
        g.append("\t" * (i + 1) + "}")
        if i:
            z.append("    " * (i + 1) + f"g{i}(x{i})")
            g.append("\t" * (i + 1) + f"return g{i}(x{i})")
    z += ["    print(g0(1))", ""]
    g += ["\tfmt.Println(g0(1))", "}", ""]
    c = []
open(f"{d}/p.zyl", "w").write("\n".join(z))
open(f"{d}/p.go", "w").write("\n".join(g))
if c:
    open(f"{d}/p.c", "w").write("\n".join(c))
PY
}

OLD="${ZYL_OLD:-}"
CC_EXE="$(command -v gcc || true)"
[ $SHAPE = tables ] || [ $SHAPE = nest ] && CC_EXE=""

# the TIME of one run of a command, in seconds
took() {
  local t0=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  echo "$EPOCHREALTIME - $t0" | bc
}
# The zyl compiler's peak resident size in the best round, in KB.
zyl_peak() { /usr/bin/time -o "$tmp/rss" -f %M "$@"; }
lesser() { if [ -z "$1" ] || [ "$(echo "$2 < $1" | bc)" = 1 ]; then echo "$2"; else echo "$1"; fi; }

cold_zyl() { rm -rf "$tmp/cache"; XDG_CACHE_HOME="$tmp/cache" HOME="$tmp/home" zyl_peak "$1" build "$2/p.zyl" -o "$2/$3"; }
# An executable already there whose build id matches is kept without a
# build: each round starts without it.
cold_go() { rm -rf "$GOCACHE" "$1/pg"; (cd "$1" && go build -o pg p.go); }
cold_c() { "$CC_EXE" -O0 -o "$1/pc" "$1/p.c"; }

unit=lines
[ $SHAPE = tables ] && unit=rows
[ $SHAPE = loops ] && unit=loops
[ $SHAPE = match ] && unit=variants
[ $SHAPE = nest ] && unit=depth
head="$(printf "%8s %10s %10s %10s %8s %8s" $unit zyl_s zyl_MB go_s zyl/go growth)"
[ -n "$CC_EXE" ] && head+="$(printf " %10s" gcc_O0_s)"
[ -n "$OLD" ] && head+="$(printf " %10s %8s" old_s old/new)"
echo "$head"
prev=""
for n in "${sizes[@]}"; do
  d="$tmp/s$n"
  mkdir -p "$d" "$tmp/home"
  gen "$n" "$d"
  lines=$(wc -l <"$d/p.zyl")
  [ $SHAPE = functions ] || lines=$n
  z="" o="" g="" c="" mb=""
  # Best of ROUNDS each, the compilers' runs in turn.
  for _ in $(seq "$ROUNDS"); do
    t=$(took cold_zyl "$EXE" "$d" pz)
    if [ -z "$z" ] || [ "$(echo "$t < $z" | bc)" = 1 ]; then
      z=$t
      mb=$(echo "$(tail -1 "$tmp/rss") / 1024" | bc -l)
    fi
    [ -n "$OLD" ] && o=$(lesser "$o" "$(took cold_zyl "$OLD" "$d" po)")
    g=$(lesser "$g" "$(took cold_go "$d")")
    [ -n "$CC_EXE" ] && c=$(lesser "$c" "$(took cold_c "$d")")
  done
  [ "$("$d/pz")" = "$("$d/pg")" ] || { echo "the zyl and Go programs differ at $n" >&2; exit 1; }
  [ -z "$CC_EXE" ] || [ "$("$d/pc")" = "$("$d/pg")" ] || { echo "the C and Go programs differ at $n" >&2; exit 1; }
  [ -z "$OLD" ] || cmp -s "$d/pz" "$d/po" || echo "note: the two compilers' executables differ at $n" >&2
  grow=-
  [ -n "$prev" ] && grow=$(printf "%.2f" "$(echo "$z / $prev" | bc -l)")
  row="$(printf "%8d %10.2f %10.1f %10.2f %8.2f %8s" "$lines" "$z" "$mb" "$g" "$(echo "$z / $g" | bc -l)" "$grow")"
  [ -n "$CC_EXE" ] && row+="$(printf " %10.2f" "$c")"
  [ -n "$OLD" ] && row+="$(printf " %10.2f %8.2f" "$o" "$(echo "$o / $z" | bc -l)")"
  echo "$row"
  prev=$z
done
