#!/usr/bin/env bash
# std.yaml as its input grows: bench/text/yaml.zyl over the documents of
# bench/parsers.sh (block mappings and sequences, flow collections, plain,
# quoted and block scalars) of each size in SIZES (megabytes, 2.5 12.5 25
# by default). Best wall time of 3, the user time and peak memory of that
# run, and per input megabyte the wall milliseconds and the peak bytes per
# byte: a parse that costs more per byte as it grows shows here.
# Usage: bench/yaml_scale.sh [ZYL_EXE] [SIZES...]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
[ $# -gt 0 ] && shift
SIZES="${*:-2.5 12.5 25}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

python3 - "$tmp" "$ROOT/bench/text" $SIZES <<'PY'
import sys
out = sys.argv[1]
sys.dont_write_bytecode = True
sys.path.insert(0, sys.argv[2])
from gen_csv import rnd
for mb in sys.argv[3:]:
    parts, size, i = [], 0, 0
    while size < float(mb) * 1000000:
        a, b, c, d = rnd(), rnd() % 1000, rnd() % 50, rnd() % 100
        t = ('item%d:\n  name: "item \\"%d\\" caf\u00e9"\n  id: %d\n  score: %d.5\n  active: %s\n  tags: [a%d, b, \'c d\']\n'
             '  pos: {x: %d, y: -%d}\n  note: plain words, and more # a comment\n  text: |\n    line one\n    line two\n'
             '  list:\n    - one\n    - null\n    - key: value\n      other: ~\n\n') % (i, a, i, b, "true" if a % 2 else "false", c, d, d)
        parts.append(t)
        size += len(t.encode())
        i += 1
    with open("%s/%s.yaml" % (out, mb), "w", encoding="utf-8") as f:
        f.write("".join(parts))
PY
"$EXE" build "$ROOT/bench/text/yaml.zyl" -o "$tmp/yaml"

printf '%-6s %9s %9s %10s %8s %7s\n' MB wall_s user_s peak_KB ms/MB B/byte
for mb in $SIZES; do
	data="$tmp/$mb.yaml"
	bytes="$(wc -c <"$data")"
	best_s="" best_kb="" best_user=""
	for _ in 1 2 3; do
		/usr/bin/time -f "%e %M %U" -o "$tmp/t" "$tmp/yaml" "$data" >/dev/null
		read -r s kb u <"$tmp/t"
		if [ -z "$best_s" ] || awk -v a="$s" -v b="$best_s" 'BEGIN { exit !(a < b) }'; then
			best_s="$s" best_kb="$kb" best_user="$u"
		fi
	done
	awk -v mb="$mb" -v s="$best_s" -v u="$best_user" -v kb="$best_kb" -v n="$bytes" 'BEGIN {
		printf "%-6s %9.3f %9.3f %10d %8.1f %7.1f\n", mb, s, u, kb, s * 1000 / (n / 1000000), kb * 1024 / n }'
done
