#!/usr/bin/env bash
# Concurrent programs written from the docs as a user would (bench/conc/),
# each beside a Go twin that prints the same bytes: a worker pool hashing
# and parsing jobs (workers), a three-stage fan-out / fan-in pipeline on
# bounded channels (fanout), a map-reduce word count over 40 MB in 16
# chunks (wordcount), a `select` loop with time-outs and cancelled pollers
# (timeouts), a crawler of 200k pages with a Mutex-guarded visited set
# (crawler), a merge sort of 3M numbers in task groups (mergesort),
# sixteen producers that close their shared channel in turn (handoff),
# eight tasks counting words into one Mutex-guarded map (tally) and eight
# pushing results onto one Mutex-guarded list (results), a lock each time.
# First each zyl program must print Go's bytes under ZYL_THREADS=1, 2, the
# default and 64 and under ZYL_SCHEDULE=random:1 to random:SEEDS (3 by
# default; SEEDS=0 skips the check). Then PROGRAM and PROGRAM@1 (zyl with
# ZYL_THREADS=1, Go with GOMAXPROCS=1): best wall time of 3, the CPU time
# (user plus system) and peak memory of that run, as ratios zyl/Go;
# zyl_cpu and go_cpu are CPU time over wall time (threads that spin while
# they wait show there). CALLGRIND=1 adds zyl's instruction count at
# ZYL_THREADS=1.
# Usage: bench/conc.sh [ZYL_EXE] [PROGRAM[@1]...]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
[ $# -gt 0 ] && shift
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
src="$ROOT/bench/conc"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
progs="${*:-workers workers@1 fanout fanout@1 wordcount wordcount@1 timeouts timeouts@1 crawler crawler@1 mergesort mergesort@1 handoff handoff@1 tally tally@1 results results@1}"
seeds="${SEEDS:-3}"

for p in $(printf '%s\n' $progs | sed 's/@.*//' | sort -u); do
	"$EXE" build "$src/$p.zyl" -o "$tmp/$p"
	(cd "$tmp" && cp "$src/$p.go" . && go build -o "${p}_go" "$p.go")
	[ "$seeds" = 0 ] && continue
	"$tmp/${p}_go" >"$tmp/$p.want"
	runs="ZYL_THREADS=1 ZYL_THREADS=2 ZYL_THREADS= ZYL_THREADS=64"
	for s in $(seq 1 "$seeds"); do runs="$runs ZYL_SCHEDULE=random:$s"; done
	for e in $runs; do
		timeout 300 env "$e" "$tmp/$p" >"$tmp/$p.got" || { echo "$p under $e: exit $?"; exit 1; }
		cmp -s "$tmp/$p.got" "$tmp/$p.want" || { echo "$p under $e: not Go's output"; diff "$tmp/$p.got" "$tmp/$p.want" | head; exit 1; }
	done
done

. "$ROOT/bench/measure.sh"

printf '%-12s %7s %7s %7s %7s %7s %8s %8s %7s %7s %7s\n' program zyl_s go_s zyl/go zcpu_s gcpu_s \
	zyl_KB go_KB mem/go zyl_cpu go_cpu
for row in $progs; do
	p="${row%@*}" threads=""
	[ "$p" != "$row" ] && threads="${row#*@}"
	best3 zyl env ${threads:+ZYL_THREADS=$threads} "$tmp/$p"
	zs="$best_s" zk="$best_kb" zc="$best_cpu"
	best3 go env ${threads:+GOMAXPROCS=$threads} "$tmp/${p}_go"
	gs="$best_s" gk="$best_kb" gc="$best_cpu"
	cmp -s "$tmp/zyl.out" "$tmp/go.out" || { echo "$p: zyl and Go print different results"; exit 1; }
	awk -v p="$row" -v zs="$zs" -v gs="$gs" -v zk="$zk" -v gk="$gk" -v zc="$zc" -v gc="$gc" '
	function r(a, b) { return b > 0 ? sprintf("%6.2fx", a / b) : "      -" }
	BEGIN {
		printf "%-12s %7.3f %7.3f %s %7.2f %7.2f %8d %8d %s %s %s\n", p, zs, gs, r(zs, gs), zc, gc,
			zk, gk, r(zk, gk), r(zc, zs), r(gc, gs) }'
	if [ "${CALLGRIND:-0}" = 1 ] && [ -z "$threads" ]; then
		n="$(ZYL_THREADS=1 valgrind --tool=callgrind --callgrind-out-file="$tmp/cg.out" "$tmp/$p" 2>&1 >/dev/null |
			awk '/Collected/ { print $NF }')"
		echo "  instructions at one thread: $n"
	fi
done
