#!/bin/bash
# Copy-free bindings and walks: the programs of bench/bind/ (they bind lists
# and records read from parameters, loop variables and locals, and walk
# lists under them) built as they are and with ZYL_OPT_OFF=letshare,ownwalk,
# where every such binding copies and so does every walk of a path under a
# local whose body makes a method call: best
# of three wall times with the peak memory of that run, and the
# instructions of one run under callgrind (CALLGRIND=0 leaves those out).
# Usage: bench/bind.sh [ZYL_EXE]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
src="$ROOT/bench/bind"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
. "$ROOT/bench/measure.sh"

instr() {
	valgrind --tool=callgrind --callgrind-out-file="$tmp/cg.out" "$@" 2>&1 >/dev/null |
		awk '/Collected/ { print $NF }'
}

printf '%-9s %8s %8s %7s %9s %9s %15s %15s %7s\n' program on_s off_s on/off on_KB off_KB on_instr off_instr on/off
for p in dijkstra records relax; do
	"$EXE" build "$src/$p.zyl" -o "$tmp/${p}_on"
	ZYL_OPT_OFF=letshare,ownwalk "$EXE" build "$src/$p.zyl" -o "$tmp/${p}_off"
	best3 on "$tmp/${p}_on"
	os="$best_s" ok="$best_kb"
	best3 off "$tmp/${p}_off"
	fs="$best_s" fk="$best_kb"
	cmp -s "$tmp/on.out" "$tmp/off.out" || { echo "$p: the two builds print different results"; exit 1; }
	oi=- fi=-
	if [ "${CALLGRIND:-1}" = 1 ]; then
		oi="$(instr "$tmp/${p}_on")" fi="$(instr "$tmp/${p}_off")"
	fi
	awk -v p="$p" -v os="$os" -v fs="$fs" -v ok="$ok" -v fk="$fk" -v oi="$oi" -v fi="$fi" 'BEGIN {
		gsub(",", "", oi); gsub(",", "", fi)
		printf "%-9s %8.3f %8.3f %6.2fx %9d %9d %15s %15s %6s\n", p, os, fs, (fs > 0 ? os / fs : 0), ok, fk,
			oi, fi, (fi + 0 > 0 ? sprintf("%.2fx", oi / fi) : "-") }'
done
