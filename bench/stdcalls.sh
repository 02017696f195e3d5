#!/usr/bin/env bash
# The std calls users make most, each part a tight loop over generated data,
# in zyl and in a Go twin (bench/stdcalls/GROUP.{zyl,go}): numbers to text
# and back, text methods, list methods, maps and sets, and the std modules
# (dates, paths, a file read line by line, CSV rows, float maths). Each
# part runs alone (its program's first argument); both twins print the same
# bytes. Best wall time of 3 and the peak of that run, zyl's ratios to Go;
# `!` marks a part slower than Go or above 1.5x its peak. CALLGRIND=1 adds
# the zyl part's instruction count (one run under valgrind).
# Usage: bench/stdcalls.sh [ZYL_EXE] [GROUP...]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
[ $# -gt 0 ] && shift
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
src="$ROOT/bench/stdcalls"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
. "$ROOT/bench/measure.sh"

groups="${*:-nums text lists maps mods}"
# The parts of each group and the arguments after the part's name.
parts_of() {
	case "$1" in
	nums) echo "int float format" ;;
	text) echo "trim case search split lines chars slice build" ;;
	lists) echo "insert contains reverse sortint sorttext sortrec closures extend" ;;
	maps) echo "iter keys churn sets" ;;
	mods) echo "date path fs csv math" ;;
	esac
}
args_of() {
	case "$1" in
	nums) echo "2000000" ;;
	text) echo "100000 20" ;;
	lists) echo "200000 5" ;;
	maps) echo "100000 5" ;;
	mods) echo "$tmp 400000 3" ;;
	esac
}

for g in $groups; do
	"$EXE" build "$src/$g.zyl" -o "$tmp/$g"
	(cd "$tmp" && cp "$src/$g.go" . && go build -o "${g}_go" "$g.go")
done

instr() {
	valgrind --tool=callgrind --callgrind-out-file="$tmp/cg.out" "$@" 2>&1 >/dev/null |
		awk '/Collected/ { print $NF }'
}

printf '%-16s %8s %8s %7s %9s %9s %7s\n' part zyl_s go_s zyl/go zyl_KB go_KB mem/go
for g in $groups; do
	# shellcheck disable=SC2046
	for p in $(parts_of "$g"); do
		best3 zyl "$tmp/$g" "$p" $(args_of "$g")
		zs="$best_s" zk="$best_kb"
		best3 go "$tmp/${g}_go" "$p" $(args_of "$g")
		gs="$best_s" gk="$best_kb"
		cmp -s "$tmp/zyl.out" "$tmp/go.out" || { echo "$g $p: zyl and Go print different results"; diff "$tmp/zyl.out" "$tmp/go.out" | head; exit 1; }
		awk -v p="$g.$p" -v zs="$zs" -v gs="$gs" -v zk="$zk" -v gk="$gk" 'BEGIN {
			r = (gs > 0 ? zs / gs : 0); m = zk / gk
			printf "%-16s %8.3f %8.3f %6.2fx %9d %9d %6.2fx%s\n", p, zs, gs, r, zk, gk, m,
				(r > 1 || m > 1.5 ? " !" : "") }'
		if [ "${CALLGRIND:-0}" = 1 ]; then
			echo "  instructions: zyl $(instr "$tmp/$g" "$p" $(args_of "$g"))"
		fi
	done
done
