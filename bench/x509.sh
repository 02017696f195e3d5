#!/usr/bin/env bash
# A TLS client's certificate work, zyl's runtime beside Go's crypto/x509:
# one round is the check of a three-certificate RSA-2048 chain (leaf,
# intermediate, root; two RSA signatures) for a host name, and one ECDSA
# P-256 CertificateVerify signature under a leaf's key. Each program runs
# ROUNDS rounds, best of three, and prints microseconds per round; the
# ratio is zyl's time over Go's. The fixtures are those of the runtime's
# certificate tests.
#
#   bench/x509.sh [ROUNDS]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
FIX="$ROOT/tests/unit/rt/x509"
ROUNDS=${1:-200}
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

hexof() { od -An -v -tx1 "$1" | tr -d ' \n'; }
{
  echo "-----BEGIN CERTIFICATE-----"
  base64 -w 64 "$FIX/root.der"
  echo "-----END CERTIFICATE-----"
} >"$tmp/roots.pem"

cat >"$tmp/x.zyl" <<EOF
use rt

fn p(s str) int
    rt.bytes_parse_hex(s) + 16

fn main()
    leaf := "$(hexof "$FIX/leafrsa.der")"
    inter := "$(hexof "$FIX/interrsa.der")"
    root := "$(hexof "$FIX/root.der")"
    ec := "$(hexof "$FIX/leaf.der")"
    msg := "$(hexof "$FIX/msg")"
    sig := "$(hexof "$FIX/sig_p256")"
    words := rt.alloc(48, 4)
    rt.fill(words, 1, p(leaf), 8)
    rt.fill(words + 8, 1, leaf.len() / 2, 8)
    rt.fill(words + 16, 1, p(inter), 8)
    rt.fill(words + 24, 1, inter.len() / 2, 8)
    rt.fill(words + 32, 1, p(root), 8)
    rt.fill(words + 40, 1, root.len() / 2, 8)
    mut best := 0
    mut k := 0
    while k < 3
        t0 := rt.clock_ns()
        mut i := 0
        while i < $ROUNDS
            a := rt.x509_check_chain(words, 3, "example.com")
            b := rt.x509_check_signature(p(ec), ec.len() / 2, 1027, p(msg), msg.len() / 2, p(sig), sig.len() / 2)
            if a != "" or b != ""
                print("failed: {a} {b}")
                return
            i += 1
        t := rt.clock_ns() - t0
        if k == 0 or t < best
            best = t
        k += 1
    print(best / 1000 / $ROUNDS)
EOF

cat >"$tmp/main.go" <<EOF
package main

import (
	"crypto/ecdsa"
	"crypto/sha256"
	"crypto/x509"
	"fmt"
	"os"
	"time"
)

func read(name string) []byte {
	b, err := os.ReadFile("$FIX/" + name)
	if err != nil {
		panic(err)
	}
	return b
}

func main() {
	leaf, inter, root, ec := read("leafrsa.der"), read("interrsa.der"), read("root.der"), read("leaf.der")
	msg, sig := read("msg"), read("sig_p256")
	rc, _ := x509.ParseCertificate(root)
	var best int64
	for k := 0; k < 3; k++ {
		t0 := time.Now()
		for i := 0; i < $ROUNDS; i++ {
			// The pool of roots is made once, as the runtime reads its store once.
			roots := x509.NewCertPool()
			roots.AddCert(rc)
			l, err := x509.ParseCertificate(leaf)
			if err != nil {
				panic(err)
			}
			m, _ := x509.ParseCertificate(inter)
			r, _ := x509.ParseCertificate(root)
			pool := x509.NewCertPool()
			pool.AddCert(m)
			pool.AddCert(r)
			if _, err := l.Verify(x509.VerifyOptions{DNSName: "example.com", Roots: roots, Intermediates: pool}); err != nil {
				panic(err)
			}
			e, _ := x509.ParseCertificate(ec)
			h := sha256.Sum256(msg)
			if !ecdsa.VerifyASN1(e.PublicKey.(*ecdsa.PublicKey), h[:], sig) {
				panic("signature")
			}
		}
		t := time.Since(t0).Nanoseconds()
		if k == 0 || t < best {
			best = t
		}
	}
	fmt.Println(best / 1000 / $ROUNDS)
}
EOF

cmake --build "$ROOT/.native/build" --target bench_rtbuild >/dev/null
"$ROOT/.native/build/tests/bench_rtbuild" "$tmp/x.zyl" "$tmp/x"
have_go=0
if command -v go >/dev/null 2>&1 && (cd "$tmp" && GOCACHE="$tmp/gocache" GO111MODULE=off go build -o g main.go) 2>/dev/null; then
  have_go=1
fi
z=$(SSL_CERT_DIR= SSL_CERT_FILE="$tmp/roots.pem" "$tmp/x")
if [ "$have_go" = 1 ]; then
  g=$("$tmp/g")
  awk -v z="$z" -v g="$g" 'BEGIN { printf "x509 round: zyl %d us, go %d us, ratio %.2f\n", z, g, z / g }'
else
  echo "x509 round: zyl $z us, go -"
fi
