#!/usr/bin/env bash
# compress.gunzip, hash.crc32 and hash.sha3_256 over 100 MB of base64 text,
# beside python's zlib and hashlib on the same bytes; each side times its
# own calls (best of three), and the outputs must agree.
# Usage: bench/unpack_digests.sh [ZYL_EXE]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export ZYL_CACHE_DIR="$tmp/cache"
N=${UNPACK_BYTES:-100000000}

python3 - "$tmp" "$N" <<'PY'
import base64, gzip, random, sys
random.seed(7)
d, n = sys.argv[1], int(sys.argv[2])
data = base64.encodebytes(random.randbytes(n * 3 // 4 + 3))[:n]
open(f"{d}/data.txt", "wb").write(data)
open(f"{d}/data.gz", "wb").write(gzip.compress(data, 6, mtime=0))
PY

cat >"$tmp/b.zyl" <<EOF
fn best(ms List[int]) int
    mut b := ms[0]
    for m in ms
        if m < b
            b = m
    b

fn main() ! fs.IoError | compress.CompressError
    text := fs.read_text("$tmp/data.txt")?
    gz := fs.read_bytes("$tmp/data.gz")?
    mut tg := List[int]()
    mut tc := List[int]()
    mut ts := List[int]()
    mut same := true
    mut crc := 0
    mut sha := ""
    for _ in 0..3
        t0 := time.now_ms()
        back := compress.gunzip(gz)?
        t1 := time.now_ms()
        crc = hash.crc32(text)
        t2 := time.now_ms()
        sha = hash.sha3_256(text)
        t3 := time.now_ms()
        same = same and back.len() == text.len()
        tg.push(t1 - t0)
        tc.push(t2 - t1)
        ts.push(t3 - t2)
    print("{same} {crc} {sha}")
    print("{best(tg)} {best(tc)} {best(ts)}")
EOF
"$EXE" build "$tmp/b.zyl" -o "$tmp/b" >/dev/null
"$tmp/b" >"$tmp/zyl.out"

python3 - "$tmp" >"$tmp/py.out" <<'PY'
import gzip, hashlib, sys, time, zlib
d = sys.argv[1]
text = open(f"{d}/data.txt", "rb").read()
gz = open(f"{d}/data.gz", "rb").read()
tg, tc, ts = [], [], []
for _ in range(3):
    t0 = time.perf_counter(); back = gzip.decompress(gz)
    t1 = time.perf_counter(); crc = zlib.crc32(text)
    t2 = time.perf_counter(); sha = hashlib.sha3_256(text).hexdigest()
    t3 = time.perf_counter()
    tg.append(t1 - t0); tc.append(t2 - t1); ts.append(t3 - t2)
print(f"{'true' if len(back) == len(text) else 'false'} {crc} {sha}")
print(" ".join(str(int(min(x) * 1000)) for x in (tg, tc, ts)))
PY

if [ "$(head -1 "$tmp/zyl.out")" != "$(head -1 "$tmp/py.out")" ]; then
    echo "outputs differ:"; head -1 "$tmp/zyl.out"; head -1 "$tmp/py.out"; exit 1
fi
read -r zg zc zs < <(sed -n 2p "$tmp/zyl.out")
read -r pg pc ps < <(sed -n 2p "$tmp/py.out")
printf "%-10s %8s %8s\n" "ms" "zyl" "python"
printf "%-10s %8s %8s\n" gunzip "$zg" "$pg" crc32 "$zc" "$pc" sha3_256 "$zs" "$ps"
