#!/usr/bin/env bash
# std.csv as a program uses it: a CSV file of MB megabytes (10 by default;
# quoted fields with commas, doubled quotes and line breaks, non-ASCII text,
# CRLF line ends) read whole, an id column summed and the rows counted by a
# key (bench/text/csv_sum.*), beside Go's encoding/csv and Python's csv.
# Rounds interleave the three, pinned to CPU $CPU (13 by default); the peak
# resident size and wall time of each are the medians of the rounds.
# Usage: bench/csv_mem.sh [ZYL_EXE] [MB] [ROUNDS]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
MB="${2:-10}"
ROUNDS="${3:-5}"
CPU="${CPU:-13}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
src="$ROOT/bench/text"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

python3 "$src/gen_csv.py" "$MB" "$tmp/data.csv"

"$EXE" build "$src/csv_sum.zyl" -o "$tmp/zyl_csv"
(cd "$tmp" && cp "$src/csv_sum.go" main.go && GOFLAGS=-mod=mod GO111MODULE=off go build -o go_csv main.go)

run() { # NAME CMD...: one pinned run, "secs peak_kb" appended to $tmp/NAME.runs
	local name="$1"
	shift
	/usr/bin/time -f "%e %M" -o "$tmp/$name.time" taskset -c "$CPU" "$@" "$tmp/data.csv" >"$tmp/$name.out"
	cat "$tmp/$name.time" >>"$tmp/$name.runs"
}
for _ in $(seq "$ROUNDS"); do
	run zyl "$tmp/zyl_csv"
	run go "$tmp/go_csv"
	run py python3 "$src/csv_sum.py"
done
for p in go py; do
	cmp -s "$tmp/zyl.out" "$tmp/$p.out" || { echo "zyl and $p print different results"; diff "$tmp/zyl.out" "$tmp/$p.out" | head; exit 1; }
done
cat "$tmp/zyl.out"
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
bytes="$(wc -c <"$tmp/data.csv")"
printf '%-4s %8s %9s %8s %8s %8s\n' prog wall_s peak_KB B/byte mem/go mem/py
gk="$(awk '{ print $2 }' "$tmp/go.runs" | median)"
pk="$(awk '{ print $2 }' "$tmp/py.runs" | median)"
for p in zyl go py; do
	s="$(awk '{ print $1 }' "$tmp/$p.runs" | median)"
	k="$(awk '{ print $2 }' "$tmp/$p.runs" | median)"
	awk -v p="$p" -v s="$s" -v k="$k" -v g="$gk" -v y="$pk" -v n="$bytes" 'BEGIN {
		printf "%-4s %8.3f %9d %8.1f %7.2fx %7.2fx\n", p, s, k, k * 1024 / n, k / g, k / y }'
done
