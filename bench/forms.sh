#!/usr/bin/env bash
# Forms users write that copy or walk where they need not (bench/forms/),
# beside their Go and Python twins: character positions in a text outside
# ASCII (find from the last match, char_at, chars()[i], slices, two texts
# read side by side), a record read from a list, changed and stored back,
# queues popped by slicing in a list element and a map entry, words cut
# from a text by `+=` and pushed, and a text grown by a method
# (`self.buf += t`), and lists sorted by a key (texts by themselves and by
# their length, ints negated), and texts grown by interpolations (a local
# by a character, a text field by a method; quadratic in Python, whose
# field append copies). Each twin prints the same
# bytes; best wall time of 3, as ratios to Go and Python. ZYL_OLD=EXE:ROOT
# times a second compiler (before a change) beside the first;
# FORMS="records queues" runs some of the forms, SIZES="positions=20000"
# sets their sizes (a quadratic form of an old compiler needs a small one).
# Usage: bench/forms.sh [ZYL_EXE]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
src="$ROOT/bench/forms"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# The sizes: each twin runs a few tenths of a second or more, save where a
# form is linear in one language and quadratic in another.
declare -A size=([positions]=1000000 [records]=1000000 [queues]=30000 [pieces]=100000 [buffer]=40000 [keys]=300000 [interp]=100000)
for kv in ${SIZES:-}; do
	size[${kv%%=*}]="${kv#*=}"
done
forms="${FORMS:-positions records queues pieces buffer keys interp}"

for p in $forms; do
	"$EXE" build "$src/$p.zyl" -o "$tmp/$p"
	if [ -n "${ZYL_OLD:-}" ]; then
		ZYL_ROOT="${ZYL_OLD#*:}" "${ZYL_OLD%%:*}" build "$src/$p.zyl" -o "$tmp/${p}_old"
	fi
	(cd "$tmp" && cp "$src/$p.go" . && go build -o "${p}_go" "$p.go")
done

# best3 NAME CMD...: the least wall time of three runs in best_s, read by
# the clock in nanoseconds (several forms run in milliseconds), the output
# in $tmp/NAME.out.
best3() {
	local name="$1"
	shift
	best_s=""
	for _ in 1 2 3; do
		local t0 t1
		t0="$(date +%s%N)"
		"$@" >"$tmp/$name.out"
		t1="$(date +%s%N)"
		local s
		s="$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", (b - a) / 1e9 }')"
		if [ -z "$best_s" ] || awk -v a="$s" -v b="$best_s" 'BEGIN { exit !(a < b) }'; then
			best_s="$s"
		fi
	done
}

printf '%-10s %8s %9s %9s %9s %9s %8s %8s\n' form n zyl_s old_s go_s py_s zyl/go zyl/py
for p in $forms; do
	n="${size[$p]}"
	best3 zyl "$tmp/$p" "$n"
	zs="$best_s"
	os="-"
	if [ -n "${ZYL_OLD:-}" ]; then
		best3 old "$tmp/${p}_old" "$n"
		os="$best_s"
		cmp -s "$tmp/zyl.out" "$tmp/old.out" || { echo "$p: the two compilers' programs print different results"; exit 1; }
	fi
	best3 go "$tmp/${p}_go" "$n"
	gs="$best_s"
	best3 py python3 "$src/$p.py" "$n"
	ps="$best_s"
	for o in go py; do
		cmp -s "$tmp/zyl.out" "$tmp/$o.out" || { echo "$p: zyl and $o print different results"; diff "$tmp/zyl.out" "$tmp/$o.out" | head; exit 1; }
	done
	awk -v p="$p" -v n="$n" -v zs="$zs" -v os="$os" -v gs="$gs" -v ps="$ps" 'BEGIN {
		printf "%-10s %8d %9.4f %9s %9.4f %9.4f %7.3fx %7.3fx\n", p, n, zs, os, gs, ps,
			(gs > 0 ? zs / gs : 0), (ps > 0 ? zs / ps : 0) }'
done
