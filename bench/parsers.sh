#!/usr/bin/env bash
# Data-file parsers beside Python's (C-accelerated json, csv, tomllib):
# parse_json on a generated file of records of MB megabytes (20 by default;
# bench/json/gen_records.py), std.csv on one of MB megabytes (quoted fields
# with commas, doubled quotes and line breaks, non-ASCII text), std.toml on
# one of MB / 4 (tables of keys, strings, numbers, booleans, arrays and
# inline tables), and std.yaml on one of MB / 4 (block mappings and
# sequences, flow collections, plain, quoted and block scalars) beside
# Python's json on the same data as JSON (Python has no YAML reader of its
# own), and beside PyYAML on the YAML itself where it is installed. Each
# program prints the same bytes; best wall time of 3, the peak memory of
# that run, and memory per input byte.
# Usage: bench/parsers.sh [ZYL_EXE] [MB]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
MB="${2:-20}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
src="$ROOT/bench/text"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

python3 - "$MB" "$tmp" "$src" <<'PY'
import sys
mb, out = int(sys.argv[1]), sys.argv[2]
sys.dont_write_bytecode = True
sys.path.insert(0, sys.argv[3])
import gen_csv
from gen_csv import rnd
gen_csv.write_csv(mb, out + "/data.csv")
parts, size, i = [], 0, 0
while size < mb * 250000:
    t = '[item%d]\nname = "item \\"%d\\" caf\u00e9"\nid = %d\nscore = %d.5\nactive = %s\ntags = ["a%d", "b", "c"]\npos = { x = %d, y = %d }\n\n' % (
        i, rnd(), i, rnd() % 1000, "true" if rnd() % 2 else "false", rnd() % 50, rnd() % 100, rnd() % 100)
    parts.append(t)
    size += len(t.encode())
    i += 1
with open(out + "/data.toml", "w", encoding="utf-8") as f:
    f.write("".join(parts))
import json
parts, size, i, doc = [], 0, 0, {}
while size < mb * 250000:
    a, b, c, d = rnd(), rnd() % 1000, rnd() % 50, rnd() % 100
    t = ('item%d:\n  name: "item \\"%d\\" caf\u00e9"\n  id: %d\n  score: %d.5\n  active: %s\n  tags: [a%d, b, \'c d\']\n'
         '  pos: {x: %d, y: -%d}\n  note: plain words, and more # a comment\n  text: |\n    line one\n    line two\n'
         '  list:\n    - one\n    - null\n    - key: value\n      other: ~\n\n') % (i, a, i, b, "true" if a % 2 else "false", c, d, d)
    doc["item%d" % i] = {"name": 'item "%d" caf\u00e9' % a, "id": i, "score": b + 0.5, "active": bool(a % 2),
                         "tags": ["a%d" % c, "b", "c d"], "pos": {"x": d, "y": -d}, "note": "plain words, and more",
                         "text": "line one\nline two\n", "list": ["one", None, {"key": "value", "other": None}]}
    parts.append(t)
    size += len(t.encode())
    i += 1
with open(out + "/data.yaml", "w", encoding="utf-8") as f:
    f.write("".join(parts))
with open(out + "/data.json", "w", encoding="utf-8") as f:
    json.dump(doc, f, ensure_ascii=False)
PY
python3 "$ROOT/bench/json/gen_records.py" "$MB" "$tmp/records.json"

for p in json csv toml yaml; do
	"$EXE" build "$src/$p.zyl" -o "$tmp/$p"
done

. "$ROOT/bench/measure.sh"

printf '%-6s %9s %9s %8s %9s %9s %8s %12s\n' parser zyl_s py_s zyl/py zyl_KB py_KB mem/py 'B/byte zyl,py'
for p in json csv toml yaml; do
	data="$tmp/data.$p"
	[ "$p" != json ] || data="$tmp/records.json"
	bytes="$(wc -c <"$data")"
	best3 zyl "$tmp/$p" "$data"
	zs="$best_s" zk="$best_kb"
	peer="$src/read_$p.py" peer_data="$data"
	[ "$p" != yaml ] || peer="$src/read_json.py" peer_data="$tmp/data.json"
	best3 py python3 "$peer" "$peer_data"
	ps="$best_s" pk="$best_kb"
	cmp -s "$tmp/zyl.out" "$tmp/py.out" || { echo "$p: zyl and Python print different results"; diff "$tmp/zyl.out" "$tmp/py.out" | head; exit 1; }
	awk -v p="$p" -v zs="$zs" -v ps="$ps" -v zk="$zk" -v pk="$pk" -v n="$bytes" 'BEGIN {
		printf "%-6s %9.3f %9.3f %7.2fx %9d %9d %7.2fx %6.1f %5.1f\n", p, zs, ps, (ps > 0 ? zs / ps : 0),
			zk, pk, zk / pk, zk * 1024 / n, pk * 1024 / n }'
done

# Beside a YAML reader of Python's where PyYAML is installed (its C loader
# when built with libyaml), on the same YAML file.
if python3 -c 'import yaml' 2>/dev/null; then
	data="$tmp/data.yaml"
	bytes="$(wc -c <"$data")"
	best3 zyl "$tmp/yaml" "$data"
	zs="$best_s" zk="$best_kb"
	best3 py python3 "$src/read_yaml_lib.py" "$data"
	ps="$best_s" pk="$best_kb"
	cmp -s "$tmp/zyl.out" "$tmp/py.out" || { echo "yaml: zyl and PyYAML print different results"; diff "$tmp/zyl.out" "$tmp/py.out" | head; exit 1; }
	awk -v zs="$zs" -v ps="$ps" -v zk="$zk" -v pk="$pk" -v n="$bytes" 'BEGIN {
		printf "%-6s %9.3f %9.3f %7.2fx %9d %9d %7.2fx %6.1f %5.1f  (PyYAML)\n", "yaml", zs, ps, (ps > 0 ? zs / ps : 0),
			zk, pk, zk / pk, zk * 1024 / n, pk * 1024 / n }'
fi
