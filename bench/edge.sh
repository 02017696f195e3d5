#!/usr/bin/env bash
# The system edge against its peers, one function per line of figures:
# hash.sha256 of 100 MB beside Go's crypto/sha256 and sha256sum, and
# AES-128-GCM and ChaCha20-Poly1305 sealing of 100 MB beside Go (both
# software AES-GCM paths too: zyl's key without the hardware flag, Go's
# with AES-NI and PCLMULQDQ switched off). Each
# program times its own work (the input is made before the clock starts)
# and prints the milliseconds and a digest or tag, which must agree with the
# peer's; best of three, interleaved. The sealing programs call the runtime's
# AEAD entries, which no standard function reaches, so they are built by
# bench_rtbuild. Go's ChaCha20-Poly1305 is the copy of golang.org/x/crypto
# that ships inside Go's own source tree.
# Usage: bench/edge.sh [ZYL_EXE]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export ZYL_CACHE_DIR="$tmp/cache"
N=104857600

sec() { printf '%.3f' "$(echo "$1 / 1000" | bc -l)"; }
ratio() { printf '%.2f' "$(echo "$1 / $2" | bc -l)"; }
# keep NAME MS: the smaller of $NAME and MS into NAME.
keep() { if [ -z "${!1}" ] || [ "$2" -lt "${!1}" ]; then printf -v "$1" '%s' "$2"; fi; }
# agree WHAT A B: both runs printed the same digest or tag.
agree() { [ "$2" = "$3" ] || { echo "$1: $2 against $3"; exit 1; }; }
ms_now() { echo $(($(date +%s%N) / 1000000)); }

go_build() { # DIR NAME: builds DIR/main.go into $tmp/NAME
  (cd "$1" && go build -mod=vendor -o "$tmp/$2" . 2>/dev/null) || (cd "$1" && go build -o "$tmp/$2" .)
}

edge_sha256() {
  cat >"$tmp/sha.zyl" <<'EOF'
fn main()
    s := "a".repeat(104857600)
    t0 := time.now_ms()
    h := hash.sha256(s)
    print("{time.now_ms() - t0} {h}")
EOF
  mkdir -p "$tmp/gosha"
  cat >"$tmp/gosha/main.go" <<'EOF'
package main

import (
	"bytes"
	"crypto/sha256"
	"fmt"
	"time"
)

func main() {
	s := bytes.Repeat([]byte("a"), 104857600)
	t0 := time.Now()
	h := sha256.Sum256(s)
	fmt.Printf("%d %x\n", time.Since(t0).Milliseconds(), h)
}
EOF
  printf 'module gosha\n\ngo 1.19\n' >"$tmp/gosha/go.mod"
  "$EXE" build "$tmp/sha.zyl" -o "$tmp/sha" >/dev/null
  go_build "$tmp/gosha" gosha.exe
  head -c $N /dev/zero | tr '\0' a >"$tmp/a.txt"
  local z="" g="" c="" out k t0
  for k in 1 2 3; do
    read -r ms zd < <("$tmp/sha")
    keep z "$ms"
    read -r ms gd < <("$tmp/gosha.exe")
    keep g "$ms"
    agree "hash.sha256 against Go" "$zd" "$gd"
    t0=$(ms_now)
    out=$(sha256sum "$tmp/a.txt")
    keep c $(($(ms_now) - t0))
    agree "hash.sha256 against sha256sum" "$zd" "${out%% *}"
  done
  printf 'hash.sha256 100 MB: zyl %s s, go %s s (zyl/go %s), sha256sum %s s with its read (zyl/sha256sum %s)\n' \
    "$(sec "$z")" "$(sec "$g")" "$(ratio "$z" "$g")" "$(sec "$c")" "$(ratio "$z" "$c")"
}

edge_seal() {
  cat >"$tmp/seal.zyl" <<'EOF'
use rt

# Seals 100 MB of zeros under an all-zero key and nonce: AES-128-GCM (with
# AES-NI where the machine has it), ChaCha20-Poly1305, then AES-128-GCM on
# the software path.
fn main()
    n := 104857600
    buf := rt.alloc(n + 64, 11)
    key := rt.aes_key_new(buf + n + 16, 16)
    t0 := rt.clock_ns()
    rt.gcm_seal(key, buf + n + 16, buf, 0, buf, n, buf)
    t1 := rt.clock_ns()
    print("{(t1 - t0) / 1000000} {rt.hex_text(buf + n, 16)}")
    zero := rt.alloc(48, 11)
    rt.fill(buf, n / 8 + 2, 0, 8)
    t2 := rt.clock_ns()
    rt.chapoly_seal(zero, zero, zero, 0, buf, n, buf)
    t3 := rt.clock_ns()
    print("{(t3 - t2) / 1000000} {rt.hex_text(buf + n, 16)}")
    soft := rt.aes_key_new(buf + n + 32, 16)
    rt.fill(soft + 1240, 1, 0, 8)
    rt.fill(buf, n / 8 + 2, 0, 8)
    t4 := rt.clock_ns()
    rt.gcm_seal(soft, buf + n + 32, buf, 0, buf, n, buf)
    t5 := rt.clock_ns()
    print("{(t5 - t4) / 1000000} {rt.hex_text(buf + n, 16)}")
EOF
  mkdir -p "$tmp/goseal/vendor/golang.org/x"
  cat >"$tmp/goseal/main.go" <<'EOF'
package main

import (
	"crypto/aes"
	"crypto/cipher"
	"fmt"
	"time"

	"golang.org/x/crypto/chacha20poly1305"
)

func main() {
	n := 104857600
	buf := make([]byte, n+16)
	b, _ := aes.NewCipher(make([]byte, 16))
	g, _ := cipher.NewGCM(b)
	t0 := time.Now()
	g.Seal(buf[:0], make([]byte, 12), buf[:n], nil)
	fmt.Printf("%d %x\n", time.Since(t0).Milliseconds(), buf[n:n+16])
	for i := range buf {
		buf[i] = 0
	}
	c, _ := chacha20poly1305.New(make([]byte, 32))
	t1 := time.Now()
	c.Seal(buf[:0], make([]byte, 12), buf[:n], nil)
	fmt.Printf("%d %x\n", time.Since(t1).Milliseconds(), buf[n:n+16])
}
EOF
  local vend
  vend="$(go env GOROOT)/src/vendor"
  cp -r "$vend/golang.org/x/crypto" "$vend/golang.org/x/sys" "$tmp/goseal/vendor/golang.org/x/"
  awk '/^# /{p=($2=="golang.org/x/crypto"||$2=="golang.org/x/sys")} p' "$vend/modules.txt" >"$tmp/goseal/vendor/modules.txt"
  { printf 'module goseal\n\ngo 1.19\n\nrequire (\n'
    sed -n 's/^# \(golang.org\/x\/[a-z]*\) \(.*\)/\t\1 \2/p' "$tmp/goseal/vendor/modules.txt"
    printf ')\n'; } >"$tmp/goseal/go.mod"
  cmake --build "$ROOT/.native/build" --target bench_rtbuild >/dev/null
  "$ROOT/.native/build/tests/bench_rtbuild" "$tmp/seal.zyl" "$tmp/seal"
  go_build "$tmp/goseal" goseal.exe
  local za="" zc="" zs="" ga="" gc="" gs="" k
  for k in 1 2 3; do
    { read -r ms zat; keep za "$ms"; read -r ms zct; keep zc "$ms"; read -r ms zst; keep zs "$ms"; } < <("$tmp/seal")
    { read -r ms gat; keep ga "$ms"; read -r ms gct; keep gc "$ms"; } < <("$tmp/goseal.exe")
    { read -r ms gst; keep gs "$ms"; read -r _ _; } < <(GODEBUG=cpu.aes=off,cpu.pclmulqdq=off "$tmp/goseal.exe")
    agree "AES-128-GCM tag against Go" "$zat" "$gat"
    agree "AES-128-GCM tag against Go's software path" "$zat" "$gst"
    agree "AES-128-GCM tag of the software path" "$zat" "$zst"
    agree "ChaCha20-Poly1305 tag against Go" "$zct" "$gct"
  done
  printf 'AES-128-GCM seal 100 MB: zyl %s s, go %s s (zyl/go %s); software paths: zyl %s s, go %s s (zyl/go %s)\n' \
    "$(sec "$za")" "$(sec "$ga")" "$(ratio "$za" "$ga")" "$(sec "$zs")" "$(sec "$gs")" "$(ratio "$zs" "$gs")"
  printf 'ChaCha20-Poly1305 seal 100 MB: zyl %s s, go %s s (zyl/go %s)\n' "$(sec "$zc")" "$(sec "$gc")" \
    "$(ratio "$zc" "$gc")"
}

edge_sha256
edge_seal

# The loopback TCP line.
bash "$ROOT/bench/edge_tcp.sh" "$EXE"

# The C call line.
bash "$ROOT/bench/edge_ffi.sh" "$EXE"
