#!/usr/bin/env bash
# Text workloads beside their Go and C twins (bench/text/): a word count over
# a generated text of MB megabytes (40 by default: split on blanks, counted in
# a `Map[str, int]`, the top 10), string operations (split, join, replace,
# find, contains, interpolation, to_upper and to_lower), a map keyed by
# texts, Dijkstra with a binary-heap priority queue and trait dispatch over a
# mixed list of a million shapes (`List[any Shape]`). Each twin prints the
# same bytes; best wall time of 3 and the peak memory of that run, as ratios
# to Go and C. CALLGRIND=1 adds each zyl and C program's instruction count
# (one run under valgrind).
# Usage: bench/text.sh [ZYL_EXE] [MB]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
MB="${2:-40}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
src="$ROOT/bench/text"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

python3 "$src/gen_words.py" "$MB" "$tmp/words.txt"

for p in words strops strmap dijkstra shapes; do
	"$EXE" build "$src/$p.zyl" -o "$tmp/$p"
	gcc -O2 -o "$tmp/${p}_c" "$src/$p.c"
	(cd "$tmp" && cp "$src/$p.go" . && go build -o "${p}_go" "$p.go")
done

. "$ROOT/bench/measure.sh"

# Instructions of one run under callgrind.
instr() {
	valgrind --tool=callgrind --callgrind-out-file="$tmp/cg.out" "$@" 2>&1 >/dev/null |
		awk '/Collected/ { print $NF }'
}

printf '%-8s %9s %9s %9s %8s %8s %9s %9s %9s %8s\n' workload zyl_s go_s c_s zyl/go zyl/c zyl_KB go_KB c_KB mem/go
for p in words strops strmap dijkstra shapes; do
	arg=""
	[ "$p" = words ] && arg="$tmp/words.txt"
	best3 zyl "$tmp/$p" $arg
	zs="$best_s" zk="$best_kb"
	best3 go "$tmp/${p}_go" $arg
	gs="$best_s" gk="$best_kb"
	best3 c "$tmp/${p}_c" $arg
	cs="$best_s" ck="$best_kb"
	for o in go c; do
		cmp -s "$tmp/zyl.out" "$tmp/$o.out" || { echo "$p: zyl and $o print different results"; diff "$tmp/zyl.out" "$tmp/$o.out" | head; exit 1; }
	done
	awk -v p="$p" -v zs="$zs" -v gs="$gs" -v cs="$cs" -v zk="$zk" -v gk="$gk" -v ck="$ck" 'BEGIN {
		printf "%-8s %9.3f %9.3f %9.3f %7.2fx %7.2fx %9d %9d %9d %7.2fx\n", p, zs, gs, cs,
			(gs > 0 ? zs / gs : 0), (cs > 0 ? zs / cs : 0), zk, gk, ck, zk / gk }'
	if [ "${CALLGRIND:-0}" = 1 ]; then
		zi="$(instr "$tmp/$p" $arg)" ci="$(instr "$tmp/${p}_c" $arg)"
		echo "  instructions: zyl $zi, C $ci"
	fi
done
