#!/usr/bin/env bash
# fs.walk and fs.glob("**/*.txt") over a tree of 100,000 empty files in 200
# folders, beside python's os.walk (sorted) and glob.glob(recursive=True);
# each side times its own calls (best of three) and the counts must agree.
# Usage: bench/walk_tree.sh [ZYL_EXE]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export ZYL_CACHE_DIR="$tmp/cache"

python3 - "$tmp/tree" <<'PY'
import os, sys
r = sys.argv[1]
for d in range(200):
    os.makedirs(f"{r}/d{d}/s", exist_ok=True)
    for i in range(250):
        open(f"{r}/d{d}/s/f{i}.txt", "w").close()
        open(f"{r}/d{d}/g{i}.md", "w").close()
PY

cat >"$tmp/w.zyl" <<EOF
fn main() ! fs.IoError
    mut bw := 0
    mut bg := 0
    mut counts := ""
    for round in 0..3
        t0 := time.now_ms()
        w := fs.walk("$tmp/tree")?
        t1 := time.now_ms()
        g := fs.glob("$tmp/tree/**/*.txt")
        t2 := time.now_ms()
        counts = "{w.len()} {g.len()}"
        if round == 0 or t1 - t0 < bw
            bw = t1 - t0
        if round == 0 or t2 - t1 < bg
            bg = t2 - t1
    print(counts)
    print("{bw} {bg}")
EOF
"$EXE" build "$tmp/w.zyl" -o "$tmp/w" >/dev/null
"$tmp/w" >"$tmp/zyl.out"

python3 - "$tmp/tree" >"$tmp/py.out" <<'PY'
import glob, os, sys, time
r = sys.argv[1]
bw = bg = None
for _ in range(3):
    t0 = time.perf_counter()
    w = sorted(os.path.join(dp, f) for dp, dn, fn in os.walk(r) for f in fn)
    t1 = time.perf_counter()
    g = glob.glob(f"{r}/**/*.txt", recursive=True)
    t2 = time.perf_counter()
    bw = t1 - t0 if bw is None else min(bw, t1 - t0)
    bg = t2 - t1 if bg is None else min(bg, t2 - t1)
print(len(w), len(g))
print(int(bw * 1000), int(bg * 1000))
PY

if [ "$(head -1 "$tmp/zyl.out")" != "$(head -1 "$tmp/py.out")" ]; then
    echo "counts differ:"; head -1 "$tmp/zyl.out"; head -1 "$tmp/py.out"; exit 1
fi
read -r zw zg < <(sed -n 2p "$tmp/zyl.out")
read -r pw pg < <(sed -n 2p "$tmp/py.out")
printf "%-6s %8s %8s\n" "ms" "zyl" "python"
printf "%-6s %8s %8s\n" walk "$zw" "$pw" glob "$zg" "$pg"
