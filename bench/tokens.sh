#!/usr/bin/env bash
# Lexing speed: generates a large program (declarations, blocks, strings
# with holes and format specs, numbers, comments) and reports the lines per
# second of `zyl tokens` with its output thrown away.
# Usage: bench/tokens.sh [ZYL_EXE] [BLOCKS]   (each block is 20 lines)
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
    out.append(f"""# block {i}: a struct, a function and some literals
struct Item{i}
    name str
    weight float
    count int

fn total{i}(items [Item{i}], scale float) -> float
    sum := 0.0
    for it in items
        if it.count > 0 and it.weight >= 1.5e-3
            sum += it.weight * it.count.to_float() * scale
        else
            print("skip {{it.name}} at {{it.weight:>8.2}} ({{it.count}} left)")
    mask := 0xFF_FF + 0b1010 + 1_000_000
    label := "item {i}: {{sum:,}} / {{mask:x}}"
    xs := [1, 2, 3,
        4, 5]
    ys := xs.map(fn(v) v * 2).filter(fn(v) v > 3)  # doubled
    return sum + ys.len().to_float()
""")
sys.stdout.write("".join(out))
PY
lines=$(wc -l <"$src")
"$EXE" tokens "$src" >/dev/null  # warm the file cache
start=$(date +%s%N)
"$EXE" tokens "$src" >/dev/null
end=$(date +%s%N)
ns=$((end - start))
echo "tokens: $lines lines in $((ns / 1000000)) ms, $((lines * 1000000000 / ns)) lines/s"
