#!/usr/bin/env bash
# The float functions' results bit for bit with optimisation words off and
# on: bench/floatbits/fb.zyl built twice (ZYL_OPT_OFF=WORDS and as it is),
# each group run over N inputs, the outputs compared. Prints "same" or the
# first differing line of each group; exits 1 on a difference.
# Usage: bench/float_bits.sh [WORDS] [N]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${ZYL_EXE:-$ROOT/.native/zyl}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
words="${1:-trigonce,tablanes,powquick}"
n="${2:-1000000}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
ZYL_OPT_OFF="$words" "$EXE" build --no-cache "$ROOT/bench/floatbits/fb.zyl" -o "$tmp/off"
"$EXE" build --no-cache "$ROOT/bench/floatbits/fb.zyl" -o "$tmp/on"
status=0
for g in trig exp ln pow; do
	"$tmp/off" "$g" "$n" >"$tmp/off.out"
	"$tmp/on" "$g" "$n" >"$tmp/on.out"
	if cmp -s "$tmp/off.out" "$tmp/on.out"; then
		echo "$g: same over $(wc -l <"$tmp/on.out") inputs"
	else
		echo "$g: differs"
		diff "$tmp/off.out" "$tmp/on.out" | head -4
		status=1
	fi
done
exit $status
