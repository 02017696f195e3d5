#!/usr/bin/env bash
# hash.md5_legacy, hash.sha1_legacy, bytes.hex, bytes.from_hex, bytes.base64
# and bytes.from_base64 over 40 MB beside Python's hashlib, bytes.hex,
# bytes.fromhex and base64, each the best of ROUNDS timings inside one
# process; the digests and lengths must agree with Python's.
#
#   bench/codecs.sh [ZYL_EXE] [ROUNDS]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ZYL="${1:-$ROOT/zyl}"
ROUNDS="${2:-7}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
cat >"$tmp/c.zyl" <<ZEOF
fn best(t0 int, t1 int, b int) int
    if b < 0 or t1 - t0 < b then t1 - t0 else b

fn main()
    s := "abcdefghij".repeat(4000000)
    b := s.to_bytes()
    mut ns := [-1, -1, -1, -1, -1, -1]
    mut out := ""
    for k in 0..$ROUNDS
        t0 := time.now_ms()
        h1 := hash.md5_legacy(s)
        t1 := time.now_ms()
        h2 := hash.sha1_legacy(s)
        t2 := time.now_ms()
        hx := b.hex()
        t3 := time.now_ms()
        back := bytes.from_hex(hx) else b
        t4 := time.now_ms()
        b6 := b.base64()
        t5 := time.now_ms()
        back6 := bytes.from_base64(b6) else b
        t6 := time.now_ms()
        ns = [best(t0, t1, ns[0]), best(t1, t2, ns[1]), best(t2, t3, ns[2]), best(t3, t4, ns[3]), best(t4, t5, ns[4]), best(t5, t6, ns[5])]
        out = "{h1} {h2} {hash.md5_legacy(hx)} {back.len()} {hash.md5_legacy(b6)} {back6.len()}"
    print("{ns[0]} {ns[1]} {ns[2]} {ns[3]} {ns[4]} {ns[5]}")
    print(out)
ZEOF
cat >"$tmp/c.py" <<PEOF
import hashlib, time, base64
b = b"abcdefghij" * 4000000
ns = [None] * 6
for k in range($ROUNDS):
    t = [time.perf_counter_ns() // 1000000]
    h1 = hashlib.md5(b).hexdigest(); t.append(time.perf_counter_ns() // 1000000)
    h2 = hashlib.sha1(b).hexdigest(); t.append(time.perf_counter_ns() // 1000000)
    hx = b.hex(); t.append(time.perf_counter_ns() // 1000000)
    back = bytes.fromhex(hx); t.append(time.perf_counter_ns() // 1000000)
    b6 = base64.b64encode(b); t.append(time.perf_counter_ns() // 1000000)
    back6 = base64.b64decode(b6, validate=True); t.append(time.perf_counter_ns() // 1000000)
    ns = [t[i + 1] - t[i] if ns[i] is None or t[i + 1] - t[i] < ns[i] else ns[i] for i in range(6)]
print(*ns)
print(h1, h2, hashlib.md5(hx.encode()).hexdigest(), len(back), hashlib.md5(b6).hexdigest(), len(back6))
PEOF
"$ZYL" build "$tmp/c.zyl" -o "$tmp/c" >/dev/null
"$tmp/c" >"$tmp/z.txt"
python3 "$tmp/c.py" >"$tmp/p.txt"
[ "$(sed -n 2p "$tmp/z.txt")" = "$(sed -n 2p "$tmp/p.txt")" ] || { echo "results disagree with Python:"; cat "$tmp/z.txt" "$tmp/p.txt"; exit 1; }
z=($(sed -n 1p "$tmp/z.txt"))
p=($(sed -n 1p "$tmp/p.txt"))
printf '%-12s %10s %10s %8s\n' "40 MB" "zyl ms" "python ms" "zyl/py"
i=0
for name in md5 sha1 hex from_hex base64 from_base64; do
  python3 -c "import sys; z, p = int(sys.argv[2]), int(sys.argv[3]); print('%-12s %10d %10d %8.2f' % (sys.argv[1], z, p, z / max(p, 1)))" "$name" "${z[$i]}" "${p[$i]}"
  i=$((i + 1))
done
