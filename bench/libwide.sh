#!/usr/bin/env bash
# Library functions one row each, beside a Go twin (Python's for the TOML and
# YAML rows, whose parsers Go's library lacks): text (trim, case maps on
# ASCII and not, lines, starts_with, replace of many matches, find of a long
# needle, repeat, pad, iteration by character and by byte, slices, compares,
# number parsing and number text), builders, Json (deep nesting, many small
# objects, long strings with escapes, numbers, an indented writer), regex
# (alternations, case-insensitive, anchors, classes, split, replace with
# groups, captures on short lines), bigint (pow, gcd, square root, modular
# power, compares, parse of 10^5 digits), collections (sort by key, records,
# insert and remove at the front, set operations, map iteration, int keys,
# dedup) and std.csv, std.toml and std.yaml on small inputs many times. The
# rows live in bench/libwide/rows.{zyl,go,py}; each twin prints the same
# bytes. Rounds interleave zyl and its peer; best wall time and the peak of
# that run, zyl/peer for both. ZYL_OLD=EXE (with ZYL_OLD_ROOT, the checkout
# whose runtime and std it builds with) adds a third program in each round:
# its time and peak, and the new one's ratio to it.
# Usage: bench/libwide.sh [ZYL_EXE] [ROW...]   (ROUNDS=3)
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${ZYL_EXE:-$ROOT/.native/zyl}"
if [ $# -gt 0 ] && [ -x "$1" ] && [ -f "$1" ]; then EXE="$1"; shift; fi
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
ROUNDS="${ROUNDS:-3}"
command -v go >/dev/null || { echo "libwide.sh needs go (Debian: golang-go)" >&2; exit 2; }
src="$ROOT/bench/libwide"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export GOCACHE="$tmp/gocache"

# name peer
TABLE="
trim go
lower_ascii go
upper_utf8 go
lower_utf8 go
lines go
starts_with go
replace_many go
find_long go
repeat go
pad go
iter_chars go
iter_bytes go
slice_ascii go
slice_utf8 go
compare go
parse_int go
parse_float go
int_text go
float_text go
builder_join go
builder_grow go
json_deep go
json_objects go
json_strings go
json_numbers go
json_indent go
rx_alt go
rx_icase go
rx_class go
rx_anchor go
rx_split go
rx_replace go
rx_lines go
big_pow go
big_gcd go
big_sqrt go
big_modpow go
big_cmp go
big_parse go
sort_key go
sort_records go
list_front go
set_ops go
map_iter go
map_int go
dedup go
csv_small go
toml_small py
yaml_small py
"

"$EXE" build "$src/rows.zyl" -o "$tmp/rows"
(cd "$tmp" && cp "$src/rows.go" . && go build -o rows_go rows.go)
OLD="${ZYL_OLD:-}"
if [ -n "$OLD" ]; then
	ZYL_ROOT="${ZYL_OLD_ROOT:-$ZYL_ROOT}" "$OLD" build "$src/rows.zyl" -o "$tmp/rows_old"
fi

# one NAME CMD...: a run's wall seconds and peak KB in $s and $kb.
one() {
	local name="$1"
	shift
	/usr/bin/time -f "%e %M" -o "$tmp/$name.time" "$@" >"$tmp/$name.out"
	read -r s kb <"$tmp/$name.time"
}

printf '%-14s %4s %8s %8s %8s %9s %9s %8s' row peer zyl_s peer_s zyl/peer zyl_KB peer_KB mem/peer
[ -z "$OLD" ] || printf ' %8s %9s %8s %8s' old_s old_KB new/old mem/old
echo
echo "$TABLE" | while read -r row peer; do
	[ -n "$row" ] || continue
	if [ $# -gt 0 ]; then
		case " $* " in *" $row "*) ;; *) continue ;; esac
	fi
	zs="" zk="" ps="" pk="" os="" ok=""
	for _ in $(seq "$ROUNDS"); do
		if [ -n "$OLD" ]; then
			one old "$tmp/rows_old" "$row"
			if [ -z "$os" ] || awk -v a="$s" -v b="$os" 'BEGIN { exit !(a < b) }'; then os="$s" ok="$kb"; fi
		fi
		one zyl "$tmp/rows" "$row"
		if [ -z "$zs" ] || awk -v a="$s" -v b="$zs" 'BEGIN { exit !(a < b) }'; then zs="$s" zk="$kb"; fi
		if [ "$peer" = py ]; then one peer python3 "$src/rows.py" "$row"; else one peer "$tmp/rows_go" "$row"; fi
		if [ -z "$ps" ] || awk -v a="$s" -v b="$ps" 'BEGIN { exit !(a < b) }'; then ps="$s" pk="$kb"; fi
	done
	if ! cmp -s "$tmp/zyl.out" "$tmp/peer.out"; then
		echo "$row: zyl and $peer print different results"
		diff "$tmp/zyl.out" "$tmp/peer.out" | head -4
		continue
	fi
	if [ -n "$OLD" ] && ! cmp -s "$tmp/zyl.out" "$tmp/old.out"; then
		echo "$row: the new and old zyl print different results"
		diff "$tmp/zyl.out" "$tmp/old.out" | head -4
		continue
	fi
	awk -v r="$row" -v p="$peer" -v zs="$zs" -v ps="$ps" -v zk="$zk" -v pk="$pk" -v os="$os" -v ok="$ok" 'BEGIN {
		printf "%-14s %4s %8.3f %8.3f %7.2fx %9d %9d %7.2fx", r, p, zs, ps, (ps > 0 ? zs / ps : 0), zk, pk, zk / pk
		if (os != "") printf " %8.3f %9d %7.2fx %7.2fx", os, ok, (os > 0 ? zs / os : 0), zk / ok
		printf "\n" }'
done
