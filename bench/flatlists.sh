#!/usr/bin/env bash
# Lists of small records and of tuples of numbers under the list methods a
# user reaches for (bench/flatlists/): a leaderboard of 1M (id, score)
# records sorted by their own order, filtered, mapped, edited by insert and
# remove_at and searched; 2M grid points filtered, mapped, sorted and
# searched as tuples; an event timeline kept sorted by inserts at their
# place; 1M readings taken, cut into batches and windows, joined again and
# mapped to optionals. Each beside its Go twin, built twice: as is and with the in-place
# words of these methods off (OFF, default below). Best wall time of 3 and
# that run's peak, ratios to Go; CALLGRIND=1 adds instruction counts of
# both zyl builds (one run each under valgrind).
# Usage: bench/flatlists.sh [ZYL_EXE] [PROGRAM...]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
[ $# -gt 0 ] && shift
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
OFF="${OFF:-flatedit,flatorder,flatsearch,flatfirst,flatkeep,flatruns,flatwrap}"
src="$ROOT/bench/flatlists"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
progs="${*:-leaderboard grid timeline batches}"

for p in $progs; do
	"$EXE" build "$src/$p.zyl" -o "$tmp/$p"
	ZYL_OPT_OFF="$OFF" "$EXE" build "$src/$p.zyl" -o "$tmp/${p}_off"
	(cd "$tmp" && cp "$src/$p.go" . && go build -o "${p}_go" "$p.go")
done

. "$ROOT/bench/measure.sh"

instr() {
	GODEBUG=asyncpreemptoff=1 valgrind --tool=callgrind --callgrind-out-file="$tmp/cg.out" "$@" 2>&1 >/dev/null |
		awk '/Collected/ { print $NF }'
}

printf '%-12s %7s %7s %7s %8s %8s %8s %8s %8s %9s %9s\n' program zyl_s off_s go_s zyl/go off/go zyl_KB off_KB go_KB mem/go off_mem/go
for p in $progs; do
	best3 zyl "$tmp/$p"
	zs="$best_s" zk="$best_kb"
	cp "$out" "$tmp/zyl.keep"
	best3 off "$tmp/${p}_off"
	os="$best_s" ok="$best_kb"
	cmp -s "$out" "$tmp/zyl.keep" || { echo "$p: the build with $OFF off prints other bytes" >&2; exit 1; }
	best3 go "$tmp/${p}_go"
	gs="$best_s" gk="$best_kb"
	cmp -s "$out" "$tmp/zyl.keep" || { echo "$p: Go prints other bytes than zyl" >&2; diff "$out" "$tmp/zyl.keep" >&2; exit 1; }
	awk -v p="$p" -v zs="$zs" -v os="$os" -v gs="$gs" -v zk="$zk" -v ok="$ok" -v gk="$gk" 'BEGIN {
		d = gs > 0 ? gs : 0.01
		printf "%-12s %7.2f %7.2f %7.2f %7.2fx %7.2fx %8d %8d %8d %8.2fx %8.2fx\n", p, zs, os, gs, zs / d, os / d, zk, ok, gk, zk / gk, ok / gk }'
	if [ "${CALLGRIND:-0}" = 1 ]; then
		echo "  instructions: zyl $(instr "$tmp/$p"), off $(instr "$tmp/${p}_off"), go $(instr "$tmp/${p}_go")"
	fi
done
