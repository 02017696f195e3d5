#!/usr/bin/env bash
# zyl's HTTP client beside Go's net/http client, one run, against one Go
# backend on 127.0.0.1 that keeps connections and answers at once:
# 1. N gets one after another: microseconds a get, and how many
#    connections the backend saw for them.
# 2. TASKS tasks (goroutines in Go) that each make N/TASKS gets at once:
#    the gets a second, and the backend's connections.
# 3. The same two over https (TLS 1.3, the backend's own certificate for
#    127.0.0.1 trusted by both clients).
# Each line is the best of ROUNDS rounds, zyl and Go in turn in each.
# CLIENT_CPUS and SERVER_CPUS (taskset lists) pin the clients and the
# backend apart on a shared machine.
# Usage: bench/http_client.sh [ZYL_EXE] [N] [TASKS] [ROUNDS]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
N="${2:-5000}"
TASKS="${3:-50}"
ROUNDS="${4:-3}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
export ZYL_CACHE_DIR="$tmp/cache"
export GOCACHE="$tmp/gocache" GOPATH="$tmp/gopath" GOFLAGS=-mod=mod GO111MODULE=off
command -v go >/dev/null 2>&1 || { echo "http_client.sh: needs go" >&2; exit 1; }
on_cpus() {
  local cpus="$1"
  shift
  if [ -n "$cpus" ]; then taskset -c "$cpus" "$@"; else "$@"; fi
}

mkdir -p "$tmp/backend" "$tmp/goget"
cat >"$tmp/backend/main.go" <<'GO'
package main

import (
	"crypto/ecdsa"
	"crypto/elliptic"
	"crypto/rand"
	"crypto/tls"
	"crypto/x509"
	"crypto/x509/pkix"
	"encoding/pem"
	"fmt"
	"io"
	"math/big"
	"net"
	"net/http"
	"os"
	"sync/atomic"
	"time"
)

func main() {
	var conns int64
	ln, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		panic(err)
	}
	tln, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		panic(err)
	}
	// A certificate of its own for 127.0.0.1, written for the clients to trust.
	key, _ := ecdsa.GenerateKey(elliptic.P256(), rand.Reader)
	tmpl := x509.Certificate{
		SerialNumber: big.NewInt(1), Subject: pkix.Name{CommonName: "127.0.0.1"},
		NotBefore: time.Now().Add(-time.Hour), NotAfter: time.Now().Add(24 * time.Hour),
		IPAddresses: []net.IP{net.ParseIP("127.0.0.1")}, IsCA: true, BasicConstraintsValid: true,
		KeyUsage:    x509.KeyUsageDigitalSignature | x509.KeyUsageCertSign,
		ExtKeyUsage: []x509.ExtKeyUsage{x509.ExtKeyUsageServerAuth},
	}
	der, _ := x509.CreateCertificate(rand.Reader, &tmpl, &tmpl, &key.PublicKey, key)
	os.WriteFile(os.Args[2], pem.EncodeToMemory(&pem.Block{Type: "CERTIFICATE", Bytes: der}), 0o644)
	os.WriteFile(os.Args[3], []byte(tln.Addr().String()), 0o644)
	os.WriteFile(os.Args[1], []byte(ln.Addr().String()), 0o644)
	srv := &http.Server{
		ConnState: func(c net.Conn, s http.ConnState) {
			if s == http.StateNew {
				atomic.AddInt64(&conns, 1)
			}
		},
		Handler: http.HandlerFunc(func(w http.ResponseWriter, r *http.Request) {
			if r.URL.Path == "/conns" {
				// Counts the connections before this one's and starts again.
				fmt.Fprint(w, atomic.SwapInt64(&conns, 0)-1)
				return
			}
			io.WriteString(w, "hello, world")
		}),
	}
	// HTTP/1.1 only, as zyl's client speaks: no HTTP/2 offered to Go's.
	tsrv := &http.Server{Handler: srv.Handler, ConnState: srv.ConnState,
		TLSNextProto: map[string]func(*http.Server, *tls.Conn, http.Handler){},
		TLSConfig:    &tls.Config{Certificates: []tls.Certificate{{Certificate: [][]byte{der}, PrivateKey: key}}}}
	go tsrv.ServeTLS(tln, "", "")
	srv.Serve(ln)
}
GO
cat >"$tmp/goget/main.go" <<'GO'
package main

import (
	"crypto/tls"
	"crypto/x509"
	"fmt"
	"io"
	"net/http"
	"os"
	"strconv"
	"sync"
	"time"
)

func get(url string) {
	r, err := http.Get(url)
	if err != nil {
		panic(err)
	}
	io.ReadAll(r.Body)
	r.Body.Close()
}

func main() {
	url := os.Args[1]
	n, _ := strconv.Atoi(os.Args[2])
	tasks, _ := strconv.Atoi(os.Args[3])
	if pem, err := os.ReadFile(os.Getenv("SSL_CERT_FILE")); err == nil {
		pool := x509.NewCertPool()
		pool.AppendCertsFromPEM(pem)
		http.DefaultTransport.(*http.Transport).TLSClientConfig = &tls.Config{RootCAs: pool}
	}
	t0 := time.Now()
	if tasks == 1 {
		for i := 0; i < n; i++ {
			get(url)
		}
	} else {
		var wg sync.WaitGroup
		for t := 0; t < tasks; t++ {
			wg.Add(1)
			go func() {
				for i := 0; i < n/tasks; i++ {
					get(url)
				}
				wg.Done()
			}()
		}
		wg.Wait()
	}
	fmt.Print(time.Since(t0).Milliseconds())
}
GO
cat >"$tmp/zget.zyl" <<'ZYL'
fn gets(url str, n int) int
    for _ in 0..n
        r := net.get(url) else
            return 1
        if r.body.len() != 12
            return 1
    0

fn main()
    args := env.args()
    url := args[0]
    n := args[1].to_int() else 0
    tasks := args[2].to_int() else 1
    t0 := time.now_ms()
    mut bad := 0
    if tasks == 1
        bad = gets(url, n)
    else
        mut g := TaskGroup[int]()
        for _ in 0..tasks
            g.add(spawn gets(url, n / tasks))
        rs := g.wait_all() else [1]
        for r in rs
            bad += r
    if bad != 0
        print("failed")
    else
        print(time.now_ms() - t0)
ZYL
"$EXE" build "$tmp/zget.zyl" -o "$tmp/zget" >/dev/null
(cd "$tmp/backend" && go build -o "$tmp/gback" main.go)
(cd "$tmp/goget" && go build -o "$tmp/gget" main.go)

# taskset runs the backend in its own place, so that $! is the backend.
if [ -n "${SERVER_CPUS:-}" ]; then
  taskset -c "$SERVER_CPUS" "$tmp/gback" "$tmp/addr" "$tmp/cert.pem" "$tmp/tls_addr" >/dev/null 2>&1 &
else
  "$tmp/gback" "$tmp/addr" "$tmp/cert.pem" "$tmp/tls_addr" >/dev/null 2>&1 &
fi
pid=$!
for _ in $(seq 200); do [ -s "$tmp/addr" ] && break; sleep 0.05; done
addr="$(cat "$tmp/addr")"
conns() { curl -s "http://$addr/conns"; }
export SSL_CERT_FILE="$tmp/cert.pem"
base="http://$addr/"

# one CLIENT TASKS: "ms conns" of one run.
one() {
  conns >/dev/null
  local ms
  ms="$(on_cpus "${CLIENT_CPUS:-}" "$1" "$base" "$N" "$2")"
  echo "$ms $(conns)"
}
echo "== $N gets of a 12-byte answer from a Go backend (load $(cut -d' ' -f1-3 /proc/loadavg); clients on cpus ${CLIENT_CPUS:-any}, backend on ${SERVER_CPUS:-any})"
for scheme in http https; do
[ "$scheme" = https ] && base="https://$(cat "$tmp/tls_addr")/" && echo "  https:"
for tasks in 1 "$TASKS"; do
  zb="" gb="" zc="" gc=""
  for _ in $(seq "$ROUNDS"); do
    read -r ms c <<<"$(one "$tmp/zget" "$tasks")"
    if [ -z "$zb" ] || [ "$ms" -lt "$zb" ]; then zb=$ms zc=$c; fi
    read -r ms c <<<"$(one "$tmp/gget" "$tasks")"
    if [ -z "$gb" ] || [ "$ms" -lt "$gb" ]; then gb=$ms gc=$c; fi
  done
  if [ "$tasks" = 1 ]; then
    printf '  one after another: zyl %6d us a get (%d connections)   go %6d us a get (%d connections)   zyl/go %.2f\n' \
      $((zb * 1000 / N)) "$zc" $((gb * 1000 / N)) "$gc" "$(echo "$zb / $gb" | bc -l)"
  else
    printf '  %d tasks at once:  zyl %6d gets/s (%d connections)   go %6d gets/s (%d connections)   go/zyl time %.2f\n' \
      "$tasks" $((N * 1000 / (zb > 0 ? zb : 1))) "$zc" $((N * 1000 / (gb > 0 ? gb : 1))) "$gc" "$(echo "$gb / $zb" | bc -l)"
  fi
done
done
