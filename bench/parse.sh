#!/usr/bin/env bash
# Parsing speed: generates a large program (structs, enums, functions with
# bindings, loops, assignments, calls, literals and operator chains) and
# reports the lines per second of `zyl parse` (lexing, parsing and writing
# the tree as JSON) with its output thrown away.
# Usage: bench/parse.sh [ZYL_EXE] [BLOCKS]   (each block is 24 lines)
set -eu
EXE="${1:-${ZYL_EXE:-zyl}}"
BLOCKS="${2:-6000}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
src="$tmp/big.zyl"
python3 - "$BLOCKS" >"$src" <<'PY'
import sys
n = int(sys.argv[1])
out = []
for i in range(n):
    out.append(f"""# block {i}
struct Item{i}
    name str
    weight float = 1.5
    count int

enum Kind{i}
    Small(size int)
    Large(size int, extra float)

fn total{i}(items List[Item{i}], scale float) float ! MathError
    requires scale > 0.0
    mut sum := 0.0
    for it in items
        sum += it.weight * it.count.to_float() * scale
    mask := 0xFF_FF + 0b1010 + (1_000_000 & 255)
    xs := [1, 2, 3, 4, 5]
    m := {{"a": 1, "b": 2}}
    mut k := 0
    while k < xs.len() and not done(k)
        k += 1
    return sum + xs[1..].len().to_float()

""")
sys.stdout.write("".join(out))
PY
lines=$(wc -l <"$src")
"$EXE" parse "$src" >/dev/null  # warm the file cache
start=$(date +%s%N)
"$EXE" parse "$src" >/dev/null
end=$(date +%s%N)
ms=$(( (end - start) / 1000000 ))
[ "$ms" -gt 0 ] || ms=1
echo "parse: $lines lines in ${ms} ms = $(( lines * 1000 / ms )) lines/s"
