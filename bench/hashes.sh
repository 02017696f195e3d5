#!/usr/bin/env bash
# hash.sha3_256, hash.sha3_512, hash.crc32 and hash.md5_legacy over N bytes
# (100 MB) of varied text, zyl with its kernels and with them off
# (ZYL_OPT_OFF=crcfold,keccakrol,md5regs), beside Python's hashlib and zlib and Go's
# hash/crc32 and crypto/md5. Each program times its own calls over the
# same bytes; the programs run RUNS (5) times interleaved and each figure
# is the median of those runs, in ms, with zyl's ratio to Python. The
# digests must agree.
# Usage: bench/hashes.sh [ZYL_EXE]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
N=${HASH_BYTES:-100000000}
RUNS=${HASH_RUNS:-5}
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export ZYL_CACHE_DIR="$tmp/cache"

python3 -c "
import random, sys
random.seed(7)
piece = bytes(random.randrange(32, 127) for _ in range(1 << 16))
sys.stdout.buffer.write((piece * ($N // len(piece) + 1))[:$N])" >"$tmp/data.txt"

cat >"$tmp/h.zyl" <<EOF
fn main() ! fs.IoError
    s := fs.read_text("$tmp/data.txt")?
    t0 := time.now_ms()
    a := hash.sha3_256(s)
    t1 := time.now_ms()
    b := hash.sha3_512(s)
    t2 := time.now_ms()
    c := hash.crc32(s)
    t3 := time.now_ms()
    d := hash.md5_legacy(s)
    t4 := time.now_ms()
    print("sha3_256 {t1 - t0} {a}")
    print("sha3_512 {t2 - t1} {b}")
    print("crc32 {t3 - t2} {c}")
    print("md5 {t4 - t3} {d}")
EOF
"$EXE" build "$tmp/h.zyl" -o "$tmp/zon" >/dev/null
ZYL_OPT_OFF=crcfold,keccakrol,md5regs "$EXE" build "$tmp/h.zyl" -o "$tmp/zoff" >/dev/null

cat >"$tmp/h.py" <<'EOF'
import hashlib, sys, time, zlib
s = open(sys.argv[1], "rb").read()
for name, f in [("sha3_256", lambda: hashlib.sha3_256(s).hexdigest()), ("sha3_512", lambda: hashlib.sha3_512(s).hexdigest()),
                ("crc32", lambda: zlib.crc32(s)), ("md5", lambda: hashlib.md5(s).hexdigest())]:
    t0 = time.perf_counter()
    v = f()
    print(name, int((time.perf_counter() - t0) * 1000), v)
EOF

go_on=false
if command -v go >/dev/null; then
  cat >"$tmp/h.go" <<'EOF'
package main

import (
	"crypto/md5"
	"encoding/hex"
	"fmt"
	"hash/crc32"
	"os"
	"time"
)

func main() {
	s, _ := os.ReadFile(os.Args[1])
	t0 := time.Now()
	c := crc32.ChecksumIEEE(s)
	t1 := time.Now()
	m := md5.Sum(s)
	t2 := time.Now()
	fmt.Println("crc32", t1.Sub(t0).Milliseconds(), c)
	fmt.Println("md5", t2.Sub(t1).Milliseconds(), hex.EncodeToString(m[:]))
}
EOF
  (cd "$tmp" && GOCACHE="$tmp/gocache" GO111MODULE=off go build -o hgo ./h.go) && go_on=true
fi

for _ in $(seq "$RUNS"); do
  "$tmp/zon" >>"$tmp/zon.txt"
  "$tmp/zoff" >>"$tmp/zoff.txt"
  python3 "$tmp/h.py" "$tmp/data.txt" >>"$tmp/py.txt"
  if $go_on; then "$tmp/hgo" "$tmp/data.txt" >>"$tmp/go.txt"; fi
done

# median KEY FILE: the median time of KEY's rows; "-" when there are none.
median() {
  [ -f "$2" ] || { echo -; return; }
  awk -v k="$1" '$1 == k { print $2 }' "$2" | sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else print v[int((NR + 1) / 2)] }'
}
value() { [ -f "$2" ] && awk -v k="$1" '$1 == k { print $3; exit }' "$2"; true; }
for k in sha3_256 sha3_512 crc32 md5; do
  for f in zon zoff go; do
    v=$(value "$k" "$tmp/$f.txt")
    if [ -n "$v" ] && [ "$v" != "$(value "$k" "$tmp/py.txt")" ]; then
      echo "$k: $f gives $v, python $(value "$k" "$tmp/py.txt")"
      exit 1
    fi
  done
done
ratio() { if [ "$1" = - ] || [ "$2" = - ] || [ "$2" = 0 ]; then echo -; else awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; fi; }
printf '%-9s %8s %8s %8s %8s %8s %8s\n' "ms" zyl zyl-off python go "zyl/py" "off/py"
for k in sha3_256 sha3_512 crc32 md5; do
  z=$(median "$k" "$tmp/zon.txt") o=$(median "$k" "$tmp/zoff.txt") p=$(median "$k" "$tmp/py.txt") g=$(median "$k" "$tmp/go.txt")
  printf '%-9s %8s %8s %8s %8s %8s %8s\n' "$k" "$z" "$o" "$p" "$g" "$(ratio "$z" "$p")" "$(ratio "$o" "$p")"
done
