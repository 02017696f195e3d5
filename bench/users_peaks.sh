#!/usr/bin/env bash
# Peak resident size of every bench/users row (or the rows named) beside its
# Go twin, one run each: for finding the rows whose peak is over Go's.
# Prints "row zyl_KB go_KB ratio", a `!` after a ratio over LIMIT (1.3).
# Usage: bench/users_peaks.sh [ROW...]; JOBS (4) builds at once; LOCK=FILE
# CORES=8-14 take the lock and the cores for each run.
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${ZYL_EXE:-$ROOT/.native/zyl}"
LIMIT="${LIMIT:-1.3}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export ZYL_CACHE_DIR="$tmp/cache" EXE tmp
src="$ROOT/bench/users"
rows="${*:-$(sed -n 's/^progs="\${\*:-\(.*\)}"$/\1/p' "$ROOT/bench/users.sh")}"

build() {
	"$EXE" build "$src/$1.zyl" -o "$tmp/$1" >/dev/null 2>&1 || { echo "$1: zyl build failed" >&2; return 0; }
	mkdir -p "$tmp/go_$1" && cp "$src/$1.go" "$tmp/go_$1/" && (cd "$tmp/go_$1" && go build -o "$tmp/$1_go" "$1.go")
}
export -f build
export src
printf '%s\n' $rows | sed 's/@.*//' | sort -u | xargs -P "${JOBS:-4}" -I{} bash -c 'build {}'

peak() {
	local t="$tmp/peak.time"
	if [ -n "${LOCK:-}" ]; then
		flock "$LOCK" taskset -c "${CORES:-8-14}" /usr/bin/time -f %M -o "$t" "$@" >/dev/null 2>&1 || true
	else
		/usr/bin/time -f %M -o "$t" "$@" >/dev/null 2>&1 || true
	fi
	tail -1 "$t"
}
for row in $rows; do
	p="${row%@*}" threads=""
	[ "$p" != "$row" ] && threads="${row#*@}"
	[ -x "$tmp/$p" ] && [ -x "$tmp/${p}_go" ] || continue
	zk="$(peak env ${threads:+ZYL_THREADS=$threads} "$tmp/$p")"
	gk="$(peak env ${threads:+GOMAXPROCS=$threads} "$tmp/${p}_go")"
	awk -v p="$row" -v z="$zk" -v g="$gk" -v l="$LIMIT" \
		'BEGIN { r = z / g; printf "%-12s %8d %8d %5.2fx%s\n", p, z, g, r, (r > l ? " !" : "") }'
done
