#!/usr/bin/env bash
# Library workloads as a user writes them (bench/libs/), each beside its Go
# twin (and Python's where it is a parser): a padded report of a million
# rows built with format specs (fmt_table), 600k short log lines taken apart
# with split, find, slice, replace and contains (short_lines), a 200k-row
# table written as CSV and read back with std.csv (csv_round; Go's
# encoding/csv and Python's csv), and 50k nested records through derived
# `to_json` and `from_json` both ways (json_nested). Each twin prints the same
# bytes; best wall time of 3 and the peak memory of that run, as ratios.
# CALLGRIND=1 adds each zyl program's instruction count (one run).
# Usage: bench/libs.sh [ZYL_EXE]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
command -v go >/dev/null || { echo "libs.sh needs go (Debian: golang-go)" >&2; exit 2; }
src="$ROOT/bench/libs"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export GOCACHE="$tmp/gocache"
. "$ROOT/bench/measure.sh"

ROWS="fmt_table short_lines csv_round json_nested"
for p in $ROWS; do
	"$EXE" build "$src/$p.zyl" -o "$tmp/$p"
	(cd "$tmp" && cp "$src/$p.go" . && go build -o "${p}_go" "$p.go")
done

printf '%-12s %8s %8s %8s %9s %9s %8s %8s %8s\n' workload zyl_s go_s zyl/go zyl_KB go_KB mem/go py_s zyl/py
for p in $ROWS; do
	best3 zyl "$tmp/$p"
	zs="$best_s" zk="$best_kb"
	best3 go "$tmp/${p}_go"
	gs="$best_s" gk="$best_kb"
	cmp -s "$tmp/zyl.out" "$tmp/go.out" || { echo "$p: zyl and Go print different results"; diff "$tmp/zyl.out" "$tmp/go.out" | head; exit 1; }
	ps="" pk=""
	if [ -f "$src/$p.py" ]; then
		best3 py python3 "$src/$p.py"
		ps="$best_s" pk="$best_kb"
		cmp -s "$tmp/zyl.out" "$tmp/py.out" || { echo "$p: zyl and Python print different results"; diff "$tmp/zyl.out" "$tmp/py.out" | head; exit 1; }
	fi
	awk -v p="$p" -v zs="$zs" -v gs="$gs" -v zk="$zk" -v gk="$gk" -v ps="$ps" 'BEGIN {
		printf "%-12s %8.3f %8.3f %7.2fx %9d %9d %7.2fx", p, zs, gs, (gs > 0 ? zs / gs : 0), zk, gk, zk / gk
		if (ps != "") printf " %8.3f %7.2fx", ps, (ps > 0 ? zs / ps : 0)
		printf "\n" }'
	if [ "${CALLGRIND:-0}" = 1 ]; then
		echo "  instructions: zyl $(valgrind --tool=callgrind --callgrind-out-file="$tmp/cg.out" "$tmp/$p" 2>&1 >/dev/null | awk '/Collected/ { print $NF }')"
	fi
done
