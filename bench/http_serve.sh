#!/usr/bin/env bash
# An HTTP server in zyl beside its Go net/http twin, the same routes, one
# run, on 127.0.0.1. The zyl server accepts on the main thread and answers
# each request in a task added to a plain TaskGroup, as a server is
# naturally written.
# 1. Kept connections: `wrk -t4 -c200` and `ab -k -c100` on a short answer
#    (answers a second, p50 and p99), `ab -k -c1` (one request at a time),
#    a 10 MiB answer with `wrk -c4`, and on `wrk -t4 -c200` a new
#    connection a request (`Connection: close`) and requests pipelined by 4.
#    Aim: Go's rate or more, p99 at most Go's.
# 2. Memory under a task per request: each server's resident size after
#    10,000 and after 1,000,000 more requests. Aim: within 10%.
# 3. Handlers that block, under `wrk -t4 -c200` after a 1 s warm-up: a
#    route that sleeps 100 ms, and a route that reads: it asks a Go backend
#    for an answer the backend gives after 100 ms and passes it on. And 400
#    tasks that each sleep 100 ms (three runs). Aim: Go's rate and p50; the
#    tasks in under 150 ms.
# 4. A 30 MB upload of bytes that aren't UTF-8 (curl), on a fresh server:
#    time and the server's peak memory before and after. Aim: Go's time,
#    a peak that grows by under 2x the body.
# 5. net.get and net.get_bytes of 30 MB of such bytes (from the Go server),
#    and Go's own client beside.
# Needs wrk, ab, curl and go; a missing one leaves its lines out. PARTS
# "blocking" runs part 3 alone, "kept" part 1 alone. Part 1 runs ROUNDS rounds (default 3), the
# two servers in turn in each, then the best round of each line: a busy
# machine's load moves under a single run. The load average is printed
# with it. On a shared machine SERVER_CPUS and CLIENT_CPUS (taskset lists,
# say 0-5 and 6-9) pin both servers to the same cores and the clients to
# others, so that the two compare. Each round of the zyl server ends with
# a line on its collections (from ZYL_GC_TRACE).
# Usage: bench/http_serve.sh [ZYL_EXE] [SECONDS] [all|kept|blocking] [ROUNDS]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
SECS="${2:-5}"
PARTS="${3:-all}"
ROUNDS="${4:-3}"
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
on_cpus() {
  local cpus="$1"
  shift
  if [ -n "$cpus" ]; then taskset -c "$cpus" "$@"; else "$@"; fi
}

cat >"$tmp/server.zyl" <<'ZYL'
fn answer(x net.Exchange, backend str)
    p := x.request.path
    mut body := "hello, world"
    if p == "/sleep"
        time.sleep_ms(100)
        body = "slept"
    elif p == "/read"
        r := net.get(backend) else
            x.respond(net.Response(status: 502, headers: {}, body: "", all_headers: {})) else
                return
            return
        body = r.body
    elif p == "/up"
        body = "{x.request.data.len()}"
    x.respond(net.Response(status: 200, headers: {"Content-Type": "text/plain"}, body: body, all_headers: {})) else
        return

fn main() ! net.NetError | fs.IoError
    args := env.args()
    # Made before the address is out, as its twin does: a client may come
    # at once.
    big := "x".repeat(10485760).to_bytes()
    s := net.serve("127.0.0.1:0")?
    s.set_body_limit(64000000)?
    fs.write_text(args[0], s.addr())?
    mut g := TaskGroup()
    while true
        x := s.accept()?
        if x.request.path == "/big"
            x.respond_bytes(200, {}, big)?
        else
            g.add(spawn answer(x, args[1]))
ZYL
mkdir -p "$tmp/gosrv"
cat >"$tmp/gosrv/main.go" <<'GO'
package main

import (
	"fmt"
	"io"
	"net"
	"net/http"
	"os"
	"strconv"
	"time"
)

func main() {
	big := make([]byte, 10485760)
	for i := range big {
		big[i] = 'x'
	}
	ln, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		panic(err)
	}
	os.WriteFile(os.Args[1], []byte(ln.Addr().String()), 0o644)
	backend := os.Args[2]
	http.HandleFunc("/", func(w http.ResponseWriter, r *http.Request) {
		switch r.URL.Path {
		case "/sleep":
			time.Sleep(100 * time.Millisecond)
			io.WriteString(w, "slept")
		case "/big":
			w.Write(big)
		case "/read":
			res, err := http.Get(backend)
			if err != nil {
				w.WriteHeader(502)
				return
			}
			b, _ := io.ReadAll(res.Body)
			res.Body.Close()
			w.Write(b)
		case "/bin":
			http.ServeFile(w, r, os.Args[3])
		case "/up":
			b, _ := io.ReadAll(r.Body)
			io.WriteString(w, strconv.Itoa(len(b)))
		default:
			w.Header().Set("Content-Type", "text/plain")
			io.WriteString(w, "hello, world")
		}
	})
	fmt.Println(http.Serve(ln, nil))
}
GO
cat >"$tmp/getter.zyl" <<'ZYL'
fn main() ! net.NetError
    url := env.args()[0]
    t0 := time.now_ms()
    r := net.get_bytes(url)?
    t1 := time.now_ms()
    s := net.get(url)?
    t2 := time.now_ms()
    print("  net.get_bytes {r.data.len()} bytes: {t1 - t0} ms; net.get, as {s.body.len()} characters: {t2 - t1} ms")
ZYL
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
    print("{time.now_ms() - t0} ")
ZYL
mkdir -p "$tmp/goget"
cat >"$tmp/goget/main.go" <<'GO'
package main

import (
	"fmt"
	"io"
	"net/http"
	"os"
	"time"
)

func main() {
	t0 := time.Now()
	r, err := http.Get(os.Args[1])
	if err != nil {
		panic(err)
	}
	b, _ := io.ReadAll(r.Body)
	r.Body.Close()
	fmt.Printf("  Go http.Get + io.ReadAll %d bytes: %d ms\n", len(b), time.Since(t0).Milliseconds())
}
GO
cat >"$tmp/sleepers.go" <<'GO'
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
	fmt.Printf("%d ", time.Since(t0).Milliseconds())
}
GO

cat >"$tmp/pipe4.lua" <<'LUA'
init = function(args)
  local r = {}
  for i = 1, 4 do r[i] = wrk.format(nil, "/") end
  req = table.concat(r)
end
request = function() return req end
LUA
"$EXE" build "$tmp/server.zyl" -o "$tmp/zsrv" >/dev/null
"$EXE" build "$tmp/sleepers.zyl" -o "$tmp/zsleep" >/dev/null
"$EXE" build "$tmp/getter.zyl" -o "$tmp/zget" >/dev/null
head -c 30000000 /dev/urandom >"$tmp/up.bin"
if have go; then
  (cd "$tmp/gosrv" && GOFLAGS=-mod=mod GO111MODULE=off go build -o "$tmp/gsrv" main.go)
  (cd "$tmp" && GO111MODULE=off go build -o "$tmp/gsleep" sleepers.go)
  (cd "$tmp/goget" && GO111MODULE=off go build -o "$tmp/gget" main.go)
fi

# start NAME EXE [BACKEND]: runs the server, sets $addr and $pid. The zyl
# server traces its collections into $tmp/NAME.gc.
start() {
  rm -f "$tmp/$1.addr" "$tmp/$1.gc"
  # taskset runs the server in its own place: $! is the server.
  if [ -n "${SERVER_CPUS:-}" ]; then
    ZYL_GC_TRACE=1 taskset -c "$SERVER_CPUS" "$2" "$tmp/$1.addr" "${3:-http://127.0.0.1:1/}" "$tmp/up.bin" >/dev/null 2>"$tmp/$1.gc" &
  else
    ZYL_GC_TRACE=1 "$2" "$tmp/$1.addr" "${3:-http://127.0.0.1:1/}" "$tmp/up.bin" >/dev/null 2>"$tmp/$1.gc" &
  fi
  pid=$!
  pids+=("$pid")
  for _ in $(seq 200); do [ -s "$tmp/$1.addr" ] && break; sleep 0.05; done
  addr="$(cat "$tmp/$1.addr")"
}
rss() { awk '/VmRSS/ {print $2 " KiB"}' "/proc/$1/status"; }
# gc_line FILE: the zyl server's collections from its trace: how many,
# their pauses (stopping the other threads, marking and sweeping) by
# length, the longest and the mean of each part.
gc_line() {
  awk '/^gc trace:/ {c++; s=$7; m=$10; w=$13; t=s+m+w; ts+=s; tm+=m; tw+=w; if (t>mx) mx=t
      if (t<250) b[0]++; else if (t<500) b[1]++; else if (t<1000) b[2]++; else if (t<2000) b[3]++; else b[4]++}
    END {if (c) printf "  collections %d, pauses <250us %d, <500us %d, <1ms %d, <2ms %d, longer %d; longest %d us; mean stop %d, mark %d, sweep %d us\n",
      c, b[0], b[1], b[2], b[3], b[4], mx, ts/c, tm/c, tw/c}' "$1"
}
hwm() { awk '/VmHWM/ {print $2 " KiB"}' "/proc/$1/status"; }
# wrk_line LABEL ARGS...: answers a second, p50 and p99. With $best set,
# the line is also kept there after its rate, for best_lines.
wrk_line() {
  local label="$1"
  shift
  on_cpus "${CLIENT_CPUS:-}" wrk --latency "$@" >"$tmp/wrk.out" 2>&1 || true
  awk -v l="$label" '/Requests\/sec/ {r=$2} /^ +50%/ {p50=$2} /^ +99%/ {p99=$2}
    /Transfer\/sec/ {t=$2}
    END {printf "  %-34s %10s answers/s  p50 %8s  p99 %8s  %s/s\n", l, r, p50, p99, t}' "$tmp/wrk.out" | keep_line
}
ab_line() {
  local label="$1"
  shift
  on_cpus "${CLIENT_CPUS:-}" ab "$@" >"$tmp/ab.out" 2>&1 || true
  awk -v l="$label" '/Requests per second/ {r=$4} /^ +50%/ {p50=$2} /^ +99%/ {p99=$2} /^Failed requests/ {f=$3}
    END {printf "  %-34s %10s answers/s  p50 %5s ms  p99 %5s ms  failed %s\n", l, r, p50, p99, f}' "$tmp/ab.out" | keep_line
}
best=""
keep_line() {
  local line
  read -r line || return 0
  echo "  $line"
  if [ -n "$best" ]; then
    echo "$line" | awk -v f="$best" '{for (i = 1; i <= NF; i++) if ($i == "answers/s") {print $(i - 1) "\t" $0 >> f; break}}'
  fi
}
# best_lines FILE: the line of the highest rate of each label, in order.
best_lines() {
  [ -s "$1" ] || return 0
  awk -F'\t' '{l = $2; sub(/ +[0-9.]+ answers\/s.*/, "", l); if (!(l in r) || $1 + 0 > r[l] + 0) {r[l] = $1; b[l] = $2}; if (!(l in seen)) {seen[l] = 1; o[++n] = l}}
    END {for (i = 1; i <= n; i++) print "  " b[o[i]]}' "$1"
}

servers=(zyl)
have go && servers+=(go)
if [ "$PARTS" = all ] || [ "$PARTS" = kept ]; then
echo "== kept connections, short answers, 10 MiB answers ($SECS s each, $ROUNDS rounds in turn; load $(cut -d' ' -f1-3 /proc/loadavg); servers on cpus ${SERVER_CPUS:-any}, clients on ${CLIENT_CPUS:-any})"
for round in $(seq "$ROUNDS"); do
  for name in "${servers[@]}"; do
    exe="$tmp/zsrv"; [ "$name" = go ] && exe="$tmp/gsrv"
    start "$name" "$exe"
    best="$tmp/best.$name"
    echo "$name, round $round:"
    if have wrk; then
      wrk_line "wrk -t4 -c200 /" -t4 -c200 -d"${SECS}s" "http://$addr/"
      wrk_line "wrk -t2 -c4 /big (10 MiB)" -t2 -c4 -d"${SECS}s" "http://$addr/big"
      # A new connection a request, and 4 requests sent at once a turn.
      wrk_line "wrk -t4 -c200 / Connection: close" -t4 -c200 -d"${SECS}s" -H "Connection: close" "http://$addr/"
      wrk_line "wrk -t4 -c200 / pipelined by 4" -t4 -c200 -d"${SECS}s" -s "$tmp/pipe4.lua" "http://$addr/"
    fi
    if have ab; then
      ab_line "ab -k -c100 -n200000 /" -k -c100 -n200000 "http://$addr/"
      # One request at a time: the latency of each hop on the server's way.
      ab_line "ab -k -c1 -n20000 /" -k -c1 -n20000 "http://$addr/"
    fi
    echo "  server resident after all that:      $(rss "$pid")"
    best=""
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    [ "$name" = zyl ] && gc_line "$tmp/$name.gc"
  done
done
echo "best of $ROUNDS rounds (load now $(cut -d' ' -f1-3 /proc/loadavg)):"
for name in "${servers[@]}"; do
  echo "$name:"
  best_lines "$tmp/best.$name"
done
fi
if [ "$PARTS" = all ]; then
for name in "${servers[@]}"; do
  exe="$tmp/zsrv"; [ "$name" = go ] && exe="$tmp/gsrv"
  if have curl; then
    # On a server of its own, so that its peak is the upload's.
    echo "$name:"
    start "$name" "$exe"
    sleep 0.2
    before="$(hwm "$pid")"
    t0=$(date +%s%N)
    got="$(curl -s --data-binary @"$tmp/up.bin" -H 'Content-Type: application/octet-stream' "http://$addr/up")"
    t1=$(date +%s%N)
    printf '  %-34s %8d ms  answer %s  server peak %s before, %s after\n' "30 MB binary upload (curl)" $(((t1 - t0) / 1000000)) "$got" "$before" "$(hwm "$pid")"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
  fi
done

if have go; then
  echo "== a 30 MB answer of bytes that aren't UTF-8, from the Go server, to zyl's client"
  start gobin "$tmp/gsrv"
  "$tmp/zget" "http://$addr/bin"
  "$tmp/gget" "http://$addr/bin"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
fi

echo "== memory of a task per request (Go: a goroutine per connection)"
if have ab; then
  for name in "${servers[@]}"; do
    exe="$tmp/zsrv"; [ "$name" = go ] && exe="$tmp/gsrv"
    start "${name}mem" "$exe"
    ab -k -c50 -n10000 "http://$addr/" >/dev/null 2>&1 || true
    a="$(rss "$pid")"
    ab -k -c50 -n1000000 "http://$addr/" >/dev/null 2>&1 || true
    b="$(rss "$pid")"
    printf '  %-4s resident after 10,000 requests: %s   after 1,010,000 more: %s\n' "$name" "$a" "$b"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
  done
fi
fi

[ "$PARTS" = kept ] && exit 0
echo "== handlers that block ($SECS s each, after 1 s of warm-up)"
if have wrk && have go; then
  start backend "$tmp/gsrv"
  backend="http://$addr/sleep"
  for name in "${servers[@]}"; do
    exe="$tmp/zsrv"; [ "$name" = go ] && exe="$tmp/gsrv"
    start "$name" "$exe" "$backend"
    echo "$name:"
    for route in sleep read; do
      wrk -t4 -c200 -d1s "http://$addr/$route" >/dev/null 2>&1 || true
      wrk_line "wrk -t4 -c200 /$route (100 ms)" -t4 -c200 -d"${SECS}s" "http://$addr/$route"
    done
    kill "$pid"
    wait "$pid" 2>/dev/null || true
  done
fi
echo "== 400 tasks that sleep 100 ms (ms, three runs)"
echo "  zyl: $("$tmp/zsleep")$("$tmp/zsleep")$("$tmp/zsleep")"
have go && echo "  go:  $("$tmp/gsleep")$("$tmp/gsleep")$("$tmp/gsleep")"
