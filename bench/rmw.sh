#!/usr/bin/env bash
# Read-modify-write of a list through a local (a field, an element, a map
# entry by index and by `get ... else`, grouping under `if g := m.get(k)`)
# and a string grown by `+=` and by interpolation, beside Go and Python
# twins (bench/rmw/): each form N steps (5,000,000 by default), best wall
# time of 3 and the peak memory of that run, as ratios to Go and Python.
# OFF_N=K also times zyl at K steps with the strategies off
# (ZYL_OPT_OFF=takeplace,strappend), where each step copies the whole list
# or string.
# Usage: bench/rmw.sh [ZYL_EXE] [N]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
N="${2:-5000000}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
src="$ROOT/bench/rmw"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

"$EXE" build "$src/rmw.zyl" -o "$tmp/rmw"
(cd "$tmp" && cp "$src/rmw.go" . && go build -o rmw_go rmw.go)
if [ "${OFF_N:-0}" != 0 ]; then
	ZYL_OPT_OFF=takeplace,strappend "$EXE" build "$src/rmw.zyl" -o "$tmp/rmw_off"
fi

. "$ROOT/bench/measure.sh"

printf '%-9s %8s %8s %8s %8s %8s %9s %9s %9s %8s\n' form zyl_s go_s py_s zyl/go zyl/py zyl_KB go_KB py_KB mem/go
for f in field element entry get_else group append interp; do
	best3 zyl "$tmp/rmw" "$f" "$N"
	zs="$best_s" zk="$best_kb"
	best3 go "$tmp/rmw_go" "$f" "$N"
	gs="$best_s" gk="$best_kb"
	best3 py python3 "$src/rmw.py" "$f" "$N"
	ps="$best_s" pk="$best_kb"
	for o in go py; do
		cmp -s "$tmp/zyl.out" "$tmp/$o.out" || { echo "$f: zyl and $o print different results"; diff "$tmp/zyl.out" "$tmp/$o.out" | head; exit 1; }
	done
	awk -v f="$f" -v zs="$zs" -v gs="$gs" -v ps="$ps" -v zk="$zk" -v gk="$gk" -v pk="$pk" 'BEGIN {
		printf "%-9s %8.3f %8.3f %8.3f %7.2fx %7.2fx %9d %9d %9d %7.2fx\n", f, zs, gs, ps,
			(gs > 0 ? zs / gs : 0), (ps > 0 ? zs / ps : 0), zk, gk, pk, zk / gk }'
	if [ "${OFF_N:-0}" != 0 ]; then
		measure off "$tmp/rmw_off" "$f" "$OFF_N"
		off_s="$secs"
		measure on "$tmp/rmw" "$f" "$OFF_N"
		echo "  at $OFF_N steps: strategies off $off_s s, on $secs s"
	fi
done
