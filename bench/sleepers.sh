#!/usr/bin/env bash
# Tasks and handlers that block, zyl beside its Go twin in one run, on
# 127.0.0.1:
# 1. 400 tasks that each sleep 100 ms (400 goroutines in Go), three runs
#    each. Aim: under 150 ms.
# 2. An HTTP server (one task per request in a TaskGroup; Go net/http)
#    under `wrk -t4 -c200`: a route that sleeps 100 ms, and a route that
#    reads: it asks a Go backend for an answer the backend gives after
#    100 ms and passes it on. Aim: Go's answers a second and p50.
# Each route gets a 1 s warm-up first. Needs go and wrk; without wrk only
# part 1 runs.
# Usage: bench/sleepers.sh [ZYL_EXE] [SECONDS]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
SECS="${2:-5}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
export ZYL_CACHE_DIR="$tmp/cache"
have() { command -v "$1" >/dev/null 2>&1; }
if ! have go; then
  echo "sleepers: needs go for the twins" >&2
  exit 2
fi

cat >"$tmp/sleepers.zyl" <<'ZYL'
fn nap()
    time.sleep_ms(100)

fn main()
    t0 := time.now_ms()
    mut g := TaskGroup()
    for _ in 0..400
        g.add(spawn nap())
    g.wait_all() else
        print("failed")
    print("{time.now_ms() - t0}")
ZYL
mkdir -p "$tmp/gsleep"
cat >"$tmp/gsleep/main.go" <<'GO'
package main

import (
	"fmt"
	"sync"
	"time"
)

func main() {
	t0 := time.Now()
	var wg sync.WaitGroup
	for i := 0; i < 400; i++ {
		wg.Add(1)
		go func() { time.Sleep(100 * time.Millisecond); wg.Done() }()
	}
	wg.Wait()
	fmt.Println(time.Since(t0).Milliseconds())
}
GO

cat >"$tmp/server.zyl" <<'ZYL'
fn answer(x net.Exchange, backend str)
    mut body := "hello"
    if x.request.path == "/sleep"
        time.sleep_ms(100)
        body = "slept"
    elif x.request.path == "/read"
        r := net.get(backend) else
            x.respond(net.Response(status: 502, headers: {}, body: "no backend", all_headers: {})) else
                return
            return
        body = r.body
    x.respond(net.Response(status: 200, headers: {"Content-Type": "text/plain"}, body: body, all_headers: {})) else
        return

fn main() ! net.NetError | fs.IoError
    args := env.args()
    s := net.serve("127.0.0.1:0")?
    fs.write_text(args[0], s.addr())?
    mut g := TaskGroup()
    while true
        x := s.accept()?
        g.add(spawn answer(x, args[1]))
ZYL
mkdir -p "$tmp/gsrv"
cat >"$tmp/gsrv/main.go" <<'GO'
package main

import (
	"fmt"
	"io"
	"net"
	"net/http"
	"os"
	"time"
)

func main() {
	ln, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		panic(err)
	}
	os.WriteFile(os.Args[1], []byte(ln.Addr().String()), 0o644)
	backend := ""
	if len(os.Args) > 2 {
		backend = os.Args[2]
	}
	http.HandleFunc("/", func(w http.ResponseWriter, r *http.Request) {
		w.Header().Set("Content-Type", "text/plain")
		switch r.URL.Path {
		case "/sleep":
			time.Sleep(100 * time.Millisecond)
			io.WriteString(w, "slept")
		case "/read":
			res, err := http.Get(backend)
			if err != nil {
				w.WriteHeader(502)
				return
			}
			b, _ := io.ReadAll(res.Body)
			res.Body.Close()
			w.Write(b)
		default:
			io.WriteString(w, "hello")
		}
	})
	fmt.Println(http.Serve(ln, nil))
}
GO

"$EXE" build "$tmp/sleepers.zyl" -o "$tmp/zsleep" >/dev/null
"$EXE" build "$tmp/server.zyl" -o "$tmp/zsrv" >/dev/null
(cd "$tmp/gsleep" && GO111MODULE=off go build -o "$tmp/gsleep.exe" main.go)
(cd "$tmp/gsrv" && GO111MODULE=off go build -o "$tmp/gsrv.exe" main.go)

echo "== 400 tasks sleeping 100 ms (ms, three runs)"
printf '  %-6s %s\n' zyl "$("$tmp/zsleep") $("$tmp/zsleep") $("$tmp/zsleep")"
printf '  %-6s %s\n' go "$("$tmp/gsleep.exe") $("$tmp/gsleep.exe") $("$tmp/gsleep.exe")"

have wrk || exit 0

# start NAME EXE ARGS...: runs a server, sets $addr.
start() {
  local name="$1" exe="$2"
  shift 2
  rm -f "$tmp/$name.addr"
  "$exe" "$tmp/$name.addr" "$@" >/dev/null 2>&1 &
  pids+=("$!")
  for _ in $(seq 200); do [ -s "$tmp/$name.addr" ] && break; sleep 0.05; done
  addr="$(cat "$tmp/$name.addr")"
}
wrk_line() {
  local label="$1"
  shift
  wrk --latency "$@" >"$tmp/wrk.out" 2>&1 || true
  awk -v l="$label" '/Requests\/sec/ {r=$2} /^ +50%/ {p50=$2} /^ +99%/ {p99=$2}
    /Non-2xx/ {bad=$NF} /Socket errors/ {err=$0}
    END {printf "  %-28s %10s answers/s  p50 %8s  p99 %8s%s%s\n", l, r, p50, p99,
      (bad != "" ? "  non-2xx " bad : ""), (err != "" ? "  " err : "")}' "$tmp/wrk.out"
}

start backend "$tmp/gsrv.exe"
backend="http://$addr/sleep"
echo "== wrk -t4 -c200, ${SECS} s a route (backend: Go, answers after 100 ms)"
for name in zyl go; do
  exe="$tmp/zsrv"
  [ "$name" = go ] && exe="$tmp/gsrv.exe"
  start "$name" "$exe" "$backend"
  for route in sleep read; do
    wrk -t4 -c200 -d1s "http://$addr/$route" >/dev/null 2>&1 || true
    wrk_line "$name /$route" -t4 -c200 -d"${SECS}s" "http://$addr/$route"
  done
done
