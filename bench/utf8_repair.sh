#!/usr/bin/env bash
# Outside bytes made text, MB megabytes (30 by default) of three inputs:
# random bytes, valid text of 1- to 4-byte characters, ASCII. One zyl
# program (bench/utf8/repair.zyl) times each path that turns bytes into a
# str, best of 3 in the program: a bytes value's text and a slice's,
# proc.run of cat (beside proc.run_bytes), net.get from a local Python
# server (beside net.get_bytes), a served request's body, fs.read_text
# (valid inputs) and io.read_all of standard input; the Go twin converts
# the same bytes. Prints ms and MB/s of input per row.
# Usage: bench/utf8_repair.sh [ZYL_EXE] [MB]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
MB="${2:-30}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
srv=""
trap '[ -n "$srv" ] && kill "$srv" 2>/dev/null; rm -rf "$tmp"' EXIT

python3 "$ROOT/bench/utf8/gen.py" "$MB" "$tmp"
"$EXE" build "$ROOT/bench/utf8/repair.zyl" -o "$tmp/repair"
(cd "$tmp" && cp "$ROOT/bench/utf8/repair.go" . && go build -o repair_go repair.go)
(cd "$tmp" && exec python3 -m http.server 0 --bind 127.0.0.1 >"$tmp/srv.log" 2>&1) &
srv=$!
port=""
for _ in $(seq 50); do
	port="$(grep -o 'port [0-9]*' "$tmp/srv.log" 2>/dev/null | awk '{ print $2 }')" || true
	[ -n "$port" ] && break
	sleep 0.1
done
[ -n "$port" ] || { echo "the Python server didn't start"; exit 1; }

printf '%-10s %-16s %10s %10s %7s %9s\n' input path chars bytes ms MB/s
for f in random.bin multi.txt ascii.txt; do
	{
		"$tmp/repair" "$tmp/$f" "http://127.0.0.1:$port/$f"
		"$tmp/repair" stdin <"$tmp/$f"
		"$tmp/repair_go" "$tmp/$f"
	} | awk -v f="$f" -v size="$(stat -c %s "$tmp/$f")" '{
		mbs = $4 > 0 ? size / 1e6 / ($4 / 1000) : 0
		printf "%-10s %-16s %10d %10d %7d %9.0f\n", f, $1, $2, $3, $4, mbs }'
done
