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
# Best of three runs; CPU time (user + system) is less disturbed than the
# wall clock when other work shares the machine.
best_wall=0
best_cpu=0
for _ in 1 2 3; do
  /usr/bin/time -f "%e %U %S" -o "$tmp/time" "$EXE" tokens "$src" >/dev/null
  read -r wall user sys <"$tmp/time"
  w=$(awk -v w="$wall" 'BEGIN { printf "%d", w * 1000 }')
  c=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%d", (u + s) * 1000 }')
  if [ "$best_wall" = 0 ] || [ "$w" -lt "$best_wall" ]; then best_wall=$w; fi
  if [ "$best_cpu" = 0 ] || [ "$c" -lt "$best_cpu" ]; then best_cpu=$c; fi
done
[ "$best_wall" -gt 0 ] || best_wall=1
[ "$best_cpu" -gt 0 ] || best_cpu=1
echo "tokens: $lines lines; wall ${best_wall} ms, $((lines * 1000 / best_wall)) lines/s; cpu ${best_cpu} ms, $((lines * 1000 / best_cpu)) lines/s"
