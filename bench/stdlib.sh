#!/usr/bin/env bash
# The standard library as users call it, beside Go and Python
# (bench/stdlib/stdlib.{zyl,go,py}, one workload a run, the same bytes out):
# ints and floats parsed from a file of NUMS numbers; floats to shortest
# text (read back, round trip counted), with format specs, ints to text;
# sort of texts, sorted(by:) of records by one key and by two (stability
# checked); maps keyed by ints, tuples and records, their iteration, keys
# and values; set union, intersection and difference; case maps, trim,
# starts_with and chars/bytes walks of text outside ASCII; a file of BIG_MB
# megabytes line by line, whole (std.file's lines) and streamed from
# standard input (io.read_line; Go's bufio.Scanner, Python's file iterator
# for both); many lines built with `+=` and written; fs.walk of 20,000
# files; hex, base64, SHA-256 and CRC-32 of 40 MB; dates as text and read
# back (`date.parse`, days past a month's end refused); random
# numbers (ints of two spans, floats, a shuffle, picks); text built by `+=`
# and `join`, format specs, `repeat`, `replace` and `split` then `join`;
# sorts of 5M ints, floats and 1M tuples, a sort by key (stability
# checked), distinct elements, `reversed`, a binary search; JSON and CSV
# written from records and read back; 10,000 small files written, walked
# and read, paths taken apart, 100 runs of a command; the prelude's Heap (1M
# tuples) and Deque (the largest of each window of 1000 of 5M numbers, a
# queue), generators through Seq's stages; Json built by `set` (a member
# replaced, unicode text with escapes) and written; the format specs `e`,
# `x`, `b`, `,`, `+`, fill and `^` with pad_left, pad_right and center; long
# needles found, counted and found from the end in text outside ASCII, case
# maps, trims, strip_prefix and strip_suffix. Rounds interleaved (zyl, Go, Python), best of ROUNDS wall time
# and the peak of that run; `!` marks zyl slower than Go or above 1.5x its
# peak. CALLGRIND=1 adds zyl's instructions (one run, ZYL_THREADS=1).
# Usage: bench/stdlib.sh [ZYL_EXE] [WORKLOAD...]; env ROUNDS (3), NUMS
# (5000000), BIG_MB (200), NOPY=1 leaves Python out.
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
[ $# -gt 0 ] && shift
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
command -v go >/dev/null || { echo "stdlib.sh needs go (Debian: golang-go)" >&2; exit 2; }
ROUNDS="${ROUNDS:-3}"
src="$ROOT/bench/stdlib"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export GOCACHE="$tmp/gocache"
. "$ROOT/bench/measure.sh"

mkdir -p "$tmp/data"
python3 "$src/gen.py" "$tmp/data" "${NUMS:-5000000}" "${BIG_MB:-200}"
"$EXE" build "$src/stdlib.zyl" -o "$tmp/stdlib"
(cd "$tmp" && cp "$src/stdlib.go" . && go build -o stdlib_go stdlib.go)

# The count each workload makes or reads (the file workloads read what gen.py wrote).
count_of() {
	case "$1" in
	ftoa) echo 2000000 ;;
	itoa | write) echo 3000000 ;;
	date | dparse) echo 2000000 ;;
	random) echo 10000000 ;;
	randx | sortn) echo 5000000 ;;
	jsonw | jsonb) echo 200000 ;;
	deque) echo 5000000 ;;
	seq) echo 3000000 ;;
	files) echo 10000 ;;
	*) echo 1000000 ;;
	esac
}

workloads="${*:-parse ftoa fmt itoa sortstr sortrec maps sets text lines stdin write walk codec date dparse random randx textb sortn jsonw files heap deque seq jsonb fmtx textops}"
printf '%-8s %8s %8s %7s %9s %9s %7s %8s %7s\n' workload zyl_s go_s zyl/go zyl_KB go_KB mem/go py_s zyl/py
for p in $workloads; do
	n="$(count_of "$p")"
	# `stdin` reads the big file from its standard input.
	pre=()
	[ "$p" = stdin ] && pre=(sh -c 'f="$1"; shift; exec "$@" <"$f"' sh "$tmp/data/big.txt")
	zs="" zk="" gs="" gk="" ps="" pk=""
	for _ in $(seq "$ROUNDS"); do
		measure zyl "${pre[@]}" "$tmp/stdlib" "$p" "$tmp/data" "$n"
		if [ -z "$zs" ] || awk -v a="$secs" -v b="$zs" 'BEGIN { exit !(a < b) }'; then zs="$secs" zk="$peak_kb"; fi
		measure go "${pre[@]}" "$tmp/stdlib_go" "$p" "$tmp/data" "$n"
		if [ -z "$gs" ] || awk -v a="$secs" -v b="$gs" 'BEGIN { exit !(a < b) }'; then gs="$secs" gk="$peak_kb"; fi
		if [ -z "${NOPY:-}" ]; then
			measure py "${pre[@]}" python3 "$src/stdlib.py" "$p" "$tmp/data" "$n"
			if [ -z "$ps" ] || awk -v a="$secs" -v b="$ps" 'BEGIN { exit !(a < b) }'; then ps="$secs" pk="$peak_kb"; fi
		fi
	done
	cmp -s "$tmp/zyl.out" "$tmp/go.out" || { echo "$p: zyl and Go print different results"; diff "$tmp/zyl.out" "$tmp/go.out" | head; exit 1; }
	if [ -z "${NOPY:-}" ]; then
		cmp -s "$tmp/zyl.out" "$tmp/py.out" || { echo "$p: zyl and Python print different results"; diff "$tmp/zyl.out" "$tmp/py.out" | head; exit 1; }
	fi
	awk -v p="$p" -v zs="$zs" -v gs="$gs" -v zk="$zk" -v gk="$gk" -v ps="${ps:-0}" 'BEGIN {
		r = gs > 0 ? zs / gs : 0; m = zk / gk
		printf "%-8s %8.2f %8.2f %6.2fx %9d %9d %6.2fx %8.2f %6.2fx%s\n", p, zs, gs, r, zk, gk, m, ps,
			(ps > 0 ? zs / ps : 0), (zs > gs || m > 1.5 ? " !" : "") }'
	if [ -n "${CALLGRIND:-}" ]; then
		ZYL_THREADS=1 "${pre[@]}" valgrind --tool=callgrind --callgrind-out-file="$tmp/cg.out" "$tmp/stdlib" "$p" "$tmp/data" "$n" >/dev/null 2>"$tmp/cg.err"
		echo "  instructions: $(grep -o 'Collected : [0-9]*' "$tmp/cg.err" | grep -o '[0-9]*')"
	fi
done
