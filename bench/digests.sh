#!/usr/bin/env bash
# SHA-256, SHA-512, HMAC-SHA-256, AES-128-GCM and ChaCha20-Poly1305, as the
# time for 100 MB, zyl beside Go's crypto packages in one run (every
# program timing itself around each call, best of many; see P below), with
# sha256sum, sha512sum and openssl speed as reference points where they are
# installed. Figures are ratios, zyl's time over Go's (below 1 is faster).
# The digests and tags must agree with Go's.
#
#   bench/digests.sh build DIR             builds the zyl programs into DIR
#   bench/digests.sh run DIR [DIR...]      runs them, one column per DIR
#   bench/digests.sh                       both
#
# The programs call the runtime's entries, so they are built by
# bench_rtbuild (as in edge.sh), which is linked with the checkout's
# compiler and reads its runtime sources: to measure a change, build one
# folder from a copy of the checkout before it (this script copied in) and
# one from the checkout after it, then run both.
# Go's ChaCha20-Poly1305 comes from golang.org/x/crypto (the Debian package
# golang-golang-x-crypto-dev); without it that row shows "-".
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
N=${DIGEST_BYTES:-104857600}
# Each side times a piece again and again, ROUNDS times over N bytes in
# all, and keeps the best, scaled to N: P bytes for the digests, AP for the
# AEADs (input and output in the cache). On a machine shared with other
# work a run of tens of milliseconds is rarely left alone, and a stream of
# 100 MB measures the memory bus as much as the cipher; the best of many
# short pieces is what the code itself costs.
P=${DIGEST_PIECE:-1048576}
AP=${DIGEST_AEAD_PIECE:-262144}
ROUNDS=${DIGEST_ROUNDS:-1}
# Each program runs RUNS times, interleaved: a process can stay on a slow
# core (or beside a busy neighbour) for its whole life.
RUNS=${DIGEST_RUNS:-5}
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

build() { # DIR
  local dir="$1"
  mkdir -p "$dir"
  cat >"$tmp/dg.zyl" <<EOF
use rt

# The best of many timings of one piece, as nanoseconds for N bytes.
fn main()
    s := "a".repeat($P)
    reps := $ROUNDS * ($N / $P)
    mut best := [0, 0, 0]
    mut out := ""
    mut k := 0
    while k < reps
        t0 := rt.clock_ns()
        h := rt.hash_sha256(s)
        t1 := rt.clock_ns()
        h5 := rt.hash_sha512(s)
        t2 := rt.clock_ns()
        m := rt.hash_hmac_sha256("key", s)
        t3 := rt.clock_ns()
        took := [t1 - t0, t2 - t1, t3 - t2]
        for i in 0..3
            if k == 0 or took[i] < best[i]
                best[i] = took[i]
        out = "{h} {h5} {m}"
        k += 1
    print("sha256 {best[0] * ($N / $P)}")
    print("sha512 {best[1] * ($N / $P)}")
    print("hmac {best[2] * ($N / $P)}")
    print("check {out}")
EOF
  cat >"$tmp/seal.zyl" <<EOF
use rt

fn main()
    p := $AP
    reps := $ROUNDS * ($N / p)
    buf := rt.alloc(p + 64, 11)
    rt.fill(buf, p, 97, 1)
    kb := rt.alloc(32, 11)
    mut i := 0
    while i < 32
        rt.fill(kb + i, 1, i, 1)
        i += 1
    key := rt.aes_key_new(kb, 16)
    nonce := rt.alloc(16, 11)
    out := rt.alloc(p + 64, 11)
    mut ga := 0
    mut cp := 0
    mut k := 0
    while k < reps
        t0 := rt.clock_ns()
        rt.gcm_seal(key, nonce, buf, 0, buf, p, out)
        t1 := rt.clock_ns()
        if k == 0 or t1 - t0 < ga
            ga = t1 - t0
        t2 := rt.clock_ns()
        rt.chapoly_seal(kb, nonce, buf, 0, buf, p, out)
        t3 := rt.clock_ns()
        if k == 0 or t3 - t2 < cp
            cp = t3 - t2
        k += 1
    print("gcm {ga * ($N / p)}")
    print("chapoly {cp * ($N / p)}")
    rt.gcm_seal(key, nonce, buf, 0, buf, p, out)
    g := rt.hex_text(out + p, 16)
    rt.chapoly_seal(kb, nonce, buf, 0, buf, p, out)
    print("check {g} {rt.hex_text(out + p, 16)}")
EOF
  local rb="$ROOT/.native/build/tests/bench_rtbuild"
  cmake --build "$ROOT/.native/build" --target bench_rtbuild >/dev/null
  "$rb" "$tmp/dg.zyl" "$dir/dg"
  "$rb" "$tmp/seal.zyl" "$dir/seal"
}

gobuild() { # OUT
  cat >"$tmp/main.go" <<EOF
package main

import (
	"crypto/aes"
	"crypto/cipher"
	"crypto/hmac"
	"crypto/sha256"
	"crypto/sha512"
	"encoding/hex"
	"fmt"
	"time"
	CHAPOLY_IMPORT
)

// The best of many timings of one piece, as nanoseconds for N bytes.
func best(f func()) int64 {
	var b int64
	for k := 0; k < $ROUNDS*($N/$P); k++ {
		t0 := time.Now()
		f()
		t := time.Since(t0).Nanoseconds()
		if k == 0 || t < b {
			b = t
		}
	}
	return b * ($N / $P)
}

func bestA(f func()) int64 {
	var b int64
	for k := 0; k < $ROUNDS*($N/$AP); k++ {
		t0 := time.Now()
		f()
		t := time.Since(t0).Nanoseconds()
		if k == 0 || t < b {
			b = t
		}
	}
	return b * ($N / $AP)
}

func main() {
	s := make([]byte, $P)
	for i := range s {
		s[i] = 'a'
	}
	kb := make([]byte, 32)
	for i := range kb {
		kb[i] = byte(i)
	}
	nonce := make([]byte, 12)
	out := make([]byte, 0, $P+64)
	var h, h5, m, g, c []byte
	fmt.Println("sha256", best(func() { x := sha256.Sum256(s); h = x[:] }))
	fmt.Println("sha512", best(func() { x := sha512.Sum512(s); h5 = x[:] }))
	fmt.Println("hmac", best(func() { mac := hmac.New(sha256.New, []byte("key")); mac.Write(s); m = mac.Sum(nil) }))
	blk, _ := aes.NewCipher(kb[:16])
	gcm, _ := cipher.NewGCM(blk)
	fmt.Println("gcm", bestA(func() { g = gcm.Seal(out[:0], nonce, s[:$AP], nil)[$AP:] }))
	g = append([]byte(nil), g...)
	CHAPOLY_RUN
	fmt.Println("check", hex.EncodeToString(h), hex.EncodeToString(h5), hex.EncodeToString(m), hex.EncodeToString(g), hex.EncodeToString(c))
}
EOF
  local imp="" run='c = []byte("-")'
  if [ -d /usr/share/gocode/src/golang.org/x/crypto/chacha20poly1305 ]; then
    imp='"golang.org/x/crypto/chacha20poly1305"'
    run="cp, _ := chacha20poly1305.New(kb); fmt.Println(\"chapoly\", bestA(func() { c = cp.Seal(out[:0], nonce, s[:$AP], nil)[$AP:] }))"
  fi
  sed -i "s|CHAPOLY_IMPORT|$imp|; s|CHAPOLY_RUN|$run|" "$tmp/main.go"
  (cd "$tmp" && GO111MODULE=off GOPATH=/usr/share/gocode GOCACHE="$tmp/gocache" go build -o "$1" main.go)
}

ratio() { python3 -c "import sys; print('%.2f' % (float(sys.argv[1]) / float(sys.argv[2])))" "$1" "$2"; }
ns_now() { date +%s%N; }
field() { awk -v k="$1" '$1 == k { print $2 }' "$2"; }
cmd_ns() { # best wall ns of three runs of a command
  local best="" k t0 t
  for k in 1 2 3; do
    t0=$(ns_now); "$@" >/dev/null; t=$(($(ns_now) - t0))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  echo "$best"
}
# openssl speed at 16 KiB records, as ns for N bytes.
ossl_ns() {
  command -v openssl >/dev/null || { echo ""; return; }
  openssl speed -evp "$1" -bytes 16384 -seconds 1 2>/dev/null | awk -v n=$N \
    'tolower($1) == "'"$1"'" { v = $NF; sub(/k$/, "", v); if (v > 0) printf "%.0f\n", n / (v * 1000) * 1e9 }' | tail -1
}

run() { # DIR...
  gobuild "$tmp/go"
  head -c $N /dev/zero | tr '\0' a >"$tmp/a.txt"
  # Interleaved: each zyl set, then Go, RUNS times over; the best of each kept.
  local d i=0 round
  for round in $(seq "$RUNS"); do
    i=0
    for d in "$@"; do
      "$d/dg" >>"$tmp/z$i.txt"
      "$d/seal" >>"$tmp/z$i.txt"
      i=$((i + 1))
    done
    "$tmp/go" >>"$tmp/go.txt"
  done
  local g=($(awk '$1 == "check" { print $2, $3, $4, $5, $6; exit }' "$tmp/go.txt"))
  i=0
  for d in "$@"; do
    local z=($(awk '$1 == "check" && NF == 4 { print $2, $3, $4; exit }' "$tmp/z$i.txt"))
    local a=($(awk '$1 == "check" && NF == 3 { print $2, $3; exit }' "$tmp/z$i.txt"))
    [ "${z[0]}" = "${g[0]}" ] || { echo "$d: sha256 disagrees with Go"; exit 1; }
    [ "${z[1]}" = "${g[1]}" ] || { echo "$d: sha512 disagrees with Go"; exit 1; }
    [ "${z[2]}" = "${g[2]}" ] || { echo "$d: hmac disagrees with Go"; exit 1; }
    [ "${a[0]}" = "${g[3]}" ] || { echo "$d: AES-GCM tag disagrees with Go (${a[0]} / ${g[3]})"; exit 1; }
    # Without Go's package its tag is "-", printed in hex as 2d.
    [ "${g[4]}" = "2d" ] || [ "${a[1]}" = "${g[4]}" ] || { echo "$d: ChaCha20-Poly1305 tag disagrees with Go (${a[1]} / ${g[4]})"; exit 1; }
    i=$((i + 1))
  done
  local ref256="" ref512="" refg refc
  command -v sha256sum >/dev/null && ref256=$(cmd_ns sha256sum "$tmp/a.txt")
  command -v sha512sum >/dev/null && ref512=$(cmd_ns sha512sum "$tmp/a.txt")
  refg=$(ossl_ns aes-128-gcm)
  refc=$(ossl_ns chacha20-poly1305)
  printf '%-20s' "100 MB, time / Go's"
  for d in "$@"; do printf '%12s' "$(basename "$d")"; done
  printf '%12s%12s\n' "Go MB/s" "ref / Go"
  local row key refv
  for row in "sha256:SHA-256:$ref256" "sha512:SHA-512:$ref512" "hmac:HMAC-SHA-256:" "gcm:AES-128-GCM:$refg" "chapoly:ChaCha20-Poly1305:$refc"; do
    IFS=: read -r key name refv <<<"$row"
    local gb; gb=$(awk -v k="$key" '$1 == k && (b == "" || $2 < b) { b = $2 } END { print b }' "$tmp/go.txt")
    printf '%-20s' "$name"
    i=0
    for d in "$@"; do
      local zb; zb=$(awk -v k="$key" '$1 == k && (b == "" || $2 < b) { b = $2 } END { print b }' "$tmp/z$i.txt")
      if [ -n "$gb" ]; then printf '%12s' "$(ratio "$zb" "$gb")"; else printf '%12s' "-"; fi
      i=$((i + 1))
    done
    if [ -n "$gb" ]; then
      printf '%12s' "$(python3 -c "print('%.0f' % ($N / 1e6 / ($gb / 1e9)))")"
      if [ -n "$refv" ]; then printf '%12s' "$(ratio "$refv" "$gb")"; else printf '%12s' "-"; fi
    fi
    echo
  done
  echo "(ref: sha256sum and sha512sum on a cached file; openssl speed at 16 KiB records)"
}

case "${1:-}" in
  build) build "$2" ;;
  run) shift; run "$@" ;;
  *)
    build "$tmp/zyl"
    run "$tmp/zyl"
    ;;
esac
