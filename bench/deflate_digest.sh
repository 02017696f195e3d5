#!/usr/bin/env bash
# compress.gzip beside gzip -6 and zlib level 6, and the digests and AEADs
# beside sha256sum, sha512sum, python's hashlib and hmac (OpenSSL) and
# openssl speed; every figure a ratio, zyl over the peer (below 1 is faster
# or smaller).
#
# Compression: 173 KiB of text (the runtime's sources), 1 MiB of zeros and
# 1 MiB of random bytes. Each output must come back through python's zlib
# and through gzip -d, and zlib's own output through compress.gunzip. Times
# are per run: the zyl program and python time themselves over repeats;
# gzip is timed over the same repeats less the time of an empty run.
# Digests: 100 MB, the program timing itself; sha256sum and sha512sum read
# the bytes from a file in the page cache. The AEADs seal 100 MB through
# the runtime's entries (built by bench_rtbuild, as in edge.sh) against
# openssl speed at 16 KiB records.
# Usage: bench/deflate_digest.sh [ZYL_EXE]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export ZYL_CACHE_DIR="$tmp/cache"

ratio() { python3 -c "import sys; print('%.3f' % (float(sys.argv[1]) / float(sys.argv[2])))" "$1" "$2"; }
ns_now() { date +%s%N; }

cat "$ROOT"/compiler/rt/native/*.zyl | head -c 177152 >"$tmp/text.bin"
head -c 1048576 /dev/zero >"$tmp/zeros.bin"
python3 -c "import random,sys; random.seed(7); sys.stdout.buffer.write(random.randbytes(1048576))" >"$tmp/random.bin"

# ---- compression ----
cat >"$tmp/gz.zyl" <<EOF
# For each input: its gzip size and the best of three times of 20 runs in
# ms, after checking the round trips.
fn main() ! compress.CompressError
    for name in ["text", "zeros", "random"]
        data := fs.read_bytes("$tmp/{name}.bin") else e
            print("{name}: can't read")
            return
        g := compress.gzip(data)
        if compress.gunzip(g)? != data
            print("{name}: no round trip")
            return
        fs.write_bytes("$tmp/{name}.zyl.gz", g) else e
            print("{name}: can't write")
            return
        fs.write_bytes("$tmp/{name}.zyl.raw", compress.deflate(data)) else e
            print("{name}: can't write")
            return
        zg := fs.read_bytes("$tmp/{name}.zlib.gz") else e
            print("{name}: no zlib output")
            return
        if compress.gunzip(zg)? != data
            print("{name}: zlib's gzip doesn't come back")
            return
        mut best := 0
        mut round := 0
        while round < 3
            t0 := time.now_ms()
            mut k := 0
            while k < 20
                _ := compress.gzip(data)
                k += 1
            ms := time.now_ms() - t0
            if round == 0 or ms < best
                best = ms
            round += 1
        print("{name} {g.len()} {best}")
EOF
cat >"$tmp/zl.py" <<'EOF'
import sys, time, zlib
d = sys.argv[1]
for name in ["text", "zeros", "random"]:
    data = open(f"{d}/{name}.bin", "rb").read()
    c = zlib.compressobj(6, zlib.DEFLATED, 31)
    g = c.compress(data) + c.flush()
    open(f"{d}/{name}.zlib.gz", "wb").write(g)
    best = 1e18
    for _ in range(3):
        t0 = time.perf_counter()
        for _ in range(20):
            c = zlib.compressobj(6, zlib.DEFLATED, 31)
            c.compress(data) + c.flush()
        best = min(best, (time.perf_counter() - t0) / 20 * 1000)
    print(name, len(g), best)
EOF
cat >"$tmp/check.py" <<'EOF'
import sys, zlib
d = sys.argv[1]
for name in ["text", "zeros", "random"]:
    data = open(f"{d}/{name}.bin", "rb").read()
    assert zlib.decompress(open(f"{d}/{name}.zyl.gz", "rb").read(), 31) == data, name
    assert zlib.decompress(open(f"{d}/{name}.zyl.raw", "rb").read(), -15) == data, name
EOF
python3 "$tmp/zl.py" "$tmp" >"$tmp/zl.txt"
"$EXE" build "$tmp/gz.zyl" -o "$tmp/gz" >/dev/null
"$tmp/gz" >"$tmp/zy.txt"
if grep -q ":" "$tmp/zy.txt"; then cat "$tmp/zy.txt"; exit 1; fi
python3 "$tmp/check.py" "$tmp"
for name in text zeros random; do
  gzip -dc "$tmp/$name.zyl.gz" | cmp -s - "$tmp/$name.bin" || { echo "$name: gzip -d disagrees"; exit 1; }
done
# gzip -6's wall time per run, less that of compressing nothing.
gzip_ms() { # FILE
  local best="" k t0 t
  for k in 1 2 3; do
    t0=$(ns_now)
    for _ in $(seq 20); do gzip -6 -c "$1" >/dev/null; done
    t=$(( ($(ns_now) - t0) / 20 ))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  echo "$best"
}
: >"$tmp/empty.bin"
empty=$(gzip_ms "$tmp/empty.bin")
printf '%-24s %10s %10s %10s %10s %10s\n' "compress.gzip" "bytes" "/gzip -6" "/zlib 6" "time/gzip" "time/zlib"
for name in text zeros random; do
  read -r _ zsize zms < <(grep "^$name " "$tmp/zy.txt")
  read -r _ lsize lms < <(grep "^$name " "$tmp/zl.txt")
  gsize=$(gzip -6 -c "$tmp/$name.bin" | wc -c)
  gns=$(( $(gzip_ms "$tmp/$name.bin") - empty ))
  printf '%-24s %10s %10s %10s %10s %10s\n' "$name ($(wc -c <"$tmp/$name.bin") B)" "$zsize" \
    "$(ratio "$zsize" "$gsize")" "$(ratio "$zsize" "$lsize")" "$(ratio "$(ratio "$zms" 20)" "$(ratio "$gns" 1000000)")" \
    "$(ratio "$(ratio "$zms" 20)" "$lms")"
done
grow=$(grep "^random " "$tmp/zy.txt" | awk '{printf "%.4f", ($2 / 1048576 - 1) * 100}')
echo "random data grows ${grow}%"

# ---- digests ----
cat >"$tmp/dg.zyl" <<'EOF'
fn main()
    s := "a".repeat(104857600)
    mut k := 0
    while k < 3
        k += 1
        t0 := time.now_ms()
        h := hash.sha256(s)
        t1 := time.now_ms()
        h5 := hash.sha512(s)
        t2 := time.now_ms()
        m := hash.hmac_sha256("key", s)
        t3 := time.now_ms()
        print("{t1 - t0} {t2 - t1} {t3 - t2} {h} {h5} {m}")
EOF
cat >"$tmp/dg.py" <<'EOF'
import hashlib, hmac, time
s = b"a" * 104857600
best = [1e18] * 3
for _ in range(3):
    t0 = time.perf_counter(); h = hashlib.sha256(s).hexdigest()
    t1 = time.perf_counter(); h5 = hashlib.sha512(s).hexdigest()
    t2 = time.perf_counter(); m = hmac.new(b"key", s, hashlib.sha256).hexdigest()
    t3 = time.perf_counter()
    best = [min(best[0], (t1 - t0) * 1000), min(best[1], (t2 - t1) * 1000), min(best[2], (t3 - t2) * 1000)]
print(best[0], best[1], best[2], h, h5, m)
EOF
"$EXE" build "$tmp/dg.zyl" -o "$tmp/dg" >/dev/null
head -c 104857600 /dev/zero | tr '\0' a >"$tmp/a.txt"
zs=""; z5=""; zm=""
while read -r a b c h h5 m; do
  if [ -z "$zs" ] || [ "$a" -lt "$zs" ]; then zs=$a; fi
  if [ -z "$z5" ] || [ "$b" -lt "$z5" ]; then z5=$b; fi
  if [ -z "$zm" ] || [ "$c" -lt "$zm" ]; then zm=$c; fi
  zh=$h; zh5=$h5; zhm=$m
done < <("$tmp/dg")
read -r ps p5 pm ph ph5 phm < <(python3 "$tmp/dg.py")
[ "$zh" = "$ph" ] && [ "$zh5" = "$ph5" ] && [ "$zhm" = "$phm" ] || { echo "digests disagree with hashlib"; exit 1; }
cmd_ms() { # COMMAND...: best wall ms of three
  local best="" k t0 t
  for k in 1 2 3; do
    t0=$(ns_now); "$@" >/dev/null; t=$(( ($(ns_now) - t0) / 1000000 ))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  echo "$best"
}
[ "$(sha256sum "$tmp/a.txt" | cut -d' ' -f1)" = "$zh" ] || { echo "sha256sum disagrees"; exit 1; }
s256=$(cmd_ms sha256sum "$tmp/a.txt")
s512=$(cmd_ms sha512sum "$tmp/a.txt")
printf '%-24s %10s %10s\n' "100 MB" "/coreutils" "/hashlib"
printf '%-24s %10s %10s\n' "hash.sha256" "$(ratio "$zs" "$s256")" "$(ratio "$zs" "$ps")"
printf '%-24s %10s %10s\n' "hash.sha512" "$(ratio "$z5" "$s512")" "$(ratio "$z5" "$p5")"
printf '%-24s %10s %10s\n' "hash.hmac_sha256" "-" "$(ratio "$zm" "$pm")"

# ---- AEADs ----
if cmake --build "$ROOT/.native/build" --target bench_rtbuild >/dev/null 2>&1; then
  cat >"$tmp/seal.zyl" <<'EOF'
use rt

fn main()
    n := 104857600
    buf := rt.alloc(n + 64, 11)
    key := rt.aes_key_new(buf + n + 16, 16)
    zero := rt.alloc(48, 11)
    mut ga := 0
    mut cp := 0
    mut k := 0
    while k < 3
        t0 := rt.clock_ns()
        rt.gcm_seal(key, zero, buf, 0, buf, n, buf)
        t1 := rt.clock_ns()
        rt.chapoly_seal(zero, zero, zero, 0, buf, n, buf)
        t2 := rt.clock_ns()
        if k == 0 or t1 - t0 < ga
            ga = t1 - t0
        if k == 0 or t2 - t1 < cp
            cp = t2 - t1
        k += 1
    print("{ga / 1000000} {cp / 1000000}")
EOF
  "$ROOT/.native/build/tests/bench_rtbuild" "$tmp/seal.zyl" "$tmp/seal"
  read -r zg zc < <("$tmp/seal")
  # openssl speed: bytes per second at 16 KiB, to ms for 100 MB.
  ossl_ms() {
    openssl speed -evp "$1" -bytes 16384 -seconds 1 2>/dev/null | awk -v n=104857600 \
      '$1 == "'"$1"'" || tolower($1) == "'"$1"'" { v = $NF; sub(/k$/, "", v); printf "%.1f\n", n / (v * 1000) * 1000 }' | tail -1
  }
  og=$(ossl_ms aes-128-gcm)
  oc=$(ossl_ms chacha20-poly1305)
  printf '%-24s %10s\n' "seal 100 MB" "/openssl"
  printf '%-24s %10s\n' "AES-128-GCM" "$(ratio "$zg" "$og")"
  printf '%-24s %10s\n' "ChaCha20-Poly1305" "$(ratio "$zc" "$oc")"
fi
