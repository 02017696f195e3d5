#!/usr/bin/env bash
# Servers written the other ways users write them, each beside its Go twin,
# under a minute or more of load at each of CONNS kept connections:
#   hand     net.listen, a task a connection, HTTP/1.1 keep-alive by hand
#   line     net.listen, a task a connection, a line protocol (echo)
#   join     net.serve, a task a request that spawns a task and waits it
#   pool     net.serve, the accept loop sends exchanges over a channel
#            to eight worker tasks
#   session  net.serve, a task a request, visits counted in a map behind
#            a mutex (1,000 sessions)
#   stream   net.serve, a task a request answering 256 KiB
#   records  net.serve, a task a request answering one of 1,000 records
#            of a map behind a mutex as Json; one request in ten buys
#            (takes one off the record's stock first)
# wrk drives the HTTP servers, a Go client the line server. Every second
# the server's resident size and its established connections are sampled.
# Printed: requests a second, p99, peak resident, the resident size at a
# third and at the end (level: the end within 10% of the third), the fewest
# and most connections seen, errors; then, for each server, its descriptors
# after a wrk killed -9 in mid-run and after 200 peers that sent half a
# request and went quiet (the servers drop a connection quiet for 5 s),
# and the processor ticks it burnt in 5 s idle after all that.
# Last, a client: NCLIENT net.get requests (kept connections) to a Go
# server, resident size at each tenth and the connections the server saw,
# beside a Go net/http client.
# QUIET_LOCK=FILE takes that lock (flock) around each timed run;
# CPUS_SERVER / CPUS_CLIENT pin (taskset lists, e.g. 8-11 and 12-14).
# SOAK_SAMPLES=1 prints each second's sample; WAYS picks the servers.
# Usage: bench/serve_ways.sh [ZYL_EXE] [SECS] [CONNS] [NCLIENT]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
SECS="${2:-60}"
CONNS="${3:-50 500}"
NCLIENT="${4:-100000}"
WAYS="${WAYS:-hand line join pool session stream records}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
export ZYL_CACHE_DIR="$tmp/cache"
quiet() { if [ -n "${QUIET_LOCK:-}" ]; then flock "$QUIET_LOCK" "$@"; else "$@"; fi; }
spin=(); [ -n "${CPUS_SERVER:-}" ] && spin=(taskset -c "$CPUS_SERVER")
cpin=(); [ -n "${CPUS_CLIENT:-}" ] && cpin=(taskset -c "$CPUS_CLIENT")

cat >"$tmp/ways.zyl" <<'ZYL'
fn http_conn(c net.Conn)
    c.set_timeout(5000) else
        return
    while true
        first := c.read_line() else break
        line := first else break
        if line == ""
            continue
        mut len := 0
        mut close := line.ends_with("HTTP/1.0")
        while true
            got := c.read_line() else
                c.close()
                return
            h := got else
                c.close()
                return
            if h == ""
                break
            low := h.to_lower()
            if low.starts_with("content-length:")
                len = low.slice(15, low.len()).trim().to_int() else 0
            if low.starts_with("connection:") and low.contains("close")
                close = true
            if low.starts_with("connection:") and low.contains("keep-alive")
                close = false
        if len > 0
            _ := c.read_bytes(len) else break
        body := "hello from {line.split(" ")[1]}"
        kept := if close then "" else "Connection: keep-alive\r\n"
        c.write("HTTP/1.1 200 OK\r\nContent-Length: {body.len()}\r\nContent-Type: text/plain\r\n{kept}\r\n{body}") else break
        if close
            break
    c.close()

fn line_conn(c net.Conn)
    c.set_timeout(5000) else
        return
    while true
        got := c.read_line() else break
        line := got else break
        c.write("{line.len()} {line}\n") else break
    c.close()

fn parts_of(name str) str
    mut parts := List[str]()
    for i in 0..8
        parts.push("{name}-{i}")
    parts.join(",")

fn plain(x net.Exchange, body str)
    x.respond(net.Response(status: 200, headers: {"Content-Type": "text/plain"}, body: body, all_headers: {})) else
        return

fn joined(x net.Exchange)
    name := x.request.path.strip_prefix("/") else ""
    t := spawn parts_of(name)
    parts := t.wait() else
        return
    plain(x, "hello, {name}: {parts}\n")

fn pooled(jobs Channel[net.Exchange])
    for x in jobs
        name := x.request.path.strip_prefix("/") else ""
        plain(x, "hello, {name}: {parts_of(name)}\n")

fn session(x net.Exchange, seen Mutex[Map[str, int]])
    id := x.request.path.strip_prefix("/s/") else "none"
    mut n := 0
    with seen as mut m
        n = (m.get(id) else 0) + 1
        m[id] = n
    plain(x, "{id}: visit {n}\n")

struct Item
    id int
    name str
    tags List[str]
    price float
    stock int

impl ToJson for Item

fn record(x net.Exchange, items Mutex[Map[int, Item]])
    parts := x.request.path.split("/")
    id := (if parts.len() == 3 then parts[2] else "").to_int() else -1
    mut body := "\{\"error\":\"no such record\"}"
    with items as mut m
        if m.contains(id)
            if parts[1] == "b"
                m[id].stock -= 1
            body = m[id].to_json().to_text()
    plain(x, body)

fn main() ! net.NetError | fs.IoError | Trapped
    way := env.args()[1]
    if way == "hand" or way == "line"
        l := net.listen("127.0.0.1:0")?
        fs.write_text(env.args()[0], l.addr())?
        mut g := TaskGroup()
        while true
            c := l.accept()?
            if way == "hand"
                g.add(spawn http_conn(c))
            else
                g.add(spawn line_conn(c))
    s := net.serve("127.0.0.1:0")?
    s.set_timeout(5000)?
    fs.write_text(env.args()[0], s.addr())?
    mut g := TaskGroup()
    if way == "pool"
        jobs := Channel[net.Exchange](64)
        for _ in 0..8
            g.add(spawn pooled(jobs))
        while true
            jobs.send(s.accept()?)
    seen := Mutex(Map[str, int]())
    mut stock := Map[int, Item]()
    for i in 0..1000
        stock[i] = Item(id: i, name: "record {i}", tags: ["t{i % 7}", "g{i % 13}"], price: i.to_float() * 1.25, stock: 1000000)
    items := Mutex(stock)
    big := "0123456789abcdef".repeat(16384)
    while true
        x := s.accept()?
        if way == "join"
            g.add(spawn joined(x))
        elif way == "session"
            g.add(spawn session(x, seen))
        elif way == "records"
            g.add(spawn record(x, items))
        else
            g.add(spawn plain(x, big))
ZYL
cat >"$tmp/client.zyl" <<'ZYL'
fn resident() str ! fs.IoError
    for line in fs.read_text("/proc/self/status")?.split("\n")
        if line.starts_with("VmRSS:")
            return line.replace("VmRSS:", "").replace("kB", "").trim()
    "?"

fn main() ! net.NetError | fs.IoError
    base := env.args()[0]
    n := env.args()[1].to_int() else 0
    mut ok := 0
    mut at := List[str]()
    for i in 0..n
        r := net.get("{base}/c/{i % 100}")?
        if r.status == 200
            ok += 1
        if (i + 1) % (n / 10) == 0
            at.push(resident()?)
    print("{ok} {at.join(" ")}")
ZYL
mkdir -p "$tmp/go"
cat >"$tmp/go/main.go" <<'GO'
package main

import (
	"bufio"
	"encoding/json"
	"fmt"
	"io"
	"net"
	"net/http"
	"os"
	"sort"
	"strconv"
	"strings"
	"sync"
	"sync/atomic"
	"time"
)

func httpConn(c net.Conn) {
	defer c.Close()
	r := bufio.NewReader(c)
	for {
		c.SetReadDeadline(time.Now().Add(5 * time.Second))
		line, err := r.ReadString('\n')
		if err != nil {
			return
		}
		line = strings.TrimRight(line, "\r\n")
		if line == "" {
			continue
		}
		n, close := 0, strings.HasSuffix(line, "HTTP/1.0")
		for {
			h, err := r.ReadString('\n')
			if err != nil {
				return
			}
			h = strings.TrimRight(h, "\r\n")
			if h == "" {
				break
			}
			low := strings.ToLower(h)
			if strings.HasPrefix(low, "content-length:") {
				n, _ = strconv.Atoi(strings.TrimSpace(low[15:]))
			}
			if strings.HasPrefix(low, "connection:") && strings.Contains(low, "close") {
				close = true
			}
			if strings.HasPrefix(low, "connection:") && strings.Contains(low, "keep-alive") {
				close = false
			}
		}
		if n > 0 {
			io.CopyN(io.Discard, r, int64(n))
		}
		body := "hello from " + strings.Split(line, " ")[1]
		kept := "Connection: keep-alive\r\n"
		if close {
			kept = ""
		}
		fmt.Fprintf(c, "HTTP/1.1 200 OK\r\nContent-Length: %d\r\nContent-Type: text/plain\r\n%s\r\n%s", len(body), kept, body)
		if close {
			return
		}
	}
}

func lineConn(c net.Conn) {
	defer c.Close()
	r := bufio.NewReader(c)
	w := bufio.NewWriter(c)
	for {
		c.SetReadDeadline(time.Now().Add(5 * time.Second))
		line, err := r.ReadString('\n')
		if err != nil {
			return
		}
		line = strings.TrimRight(line, "\n")
		fmt.Fprintf(w, "%d %s\n", len(line), line)
		if w.Flush() != nil {
			return
		}
	}
}

func partsOf(name string) string {
	parts := make([]string, 0, 8)
	for i := 0; i < 8; i++ {
		parts = append(parts, fmt.Sprintf("%s-%d", name, i))
	}
	return strings.Join(parts, ",")
}

func plain(w http.ResponseWriter, body string) {
	w.Header().Set("Content-Type", "text/plain")
	io.WriteString(w, body)
}

type item struct {
	ID    int      `json:"id"`
	Name  string   `json:"name"`
	Tags  []string `json:"tags"`
	Price float64  `json:"price"`
	Stock int      `json:"stock"`
}

type job struct {
	w    http.ResponseWriter
	r    *http.Request
	done chan struct{}
}

// The load for the line server: CONNS connections, each writing a line and
// reading its answer for SECS seconds; prints requests a second and p99.
func lineLoad(addr string, conns int, secs int) {
	end := time.Now().Add(time.Duration(secs) * time.Second)
	var wg sync.WaitGroup
	lat := make([][]time.Duration, conns)
	var errs atomic.Int64
	for i := 0; i < conns; i++ {
		wg.Add(1)
		go func(i int) {
			defer wg.Done()
			c, err := net.Dial("tcp", addr)
			if err != nil {
				errs.Add(1)
				return
			}
			defer c.Close()
			r := bufio.NewReader(c)
			msg := fmt.Sprintf("ping from %d\n", i)
			for time.Now().Before(end) {
				t := time.Now()
				if _, err := io.WriteString(c, msg); err != nil {
					errs.Add(1)
					return
				}
				if _, err := r.ReadString('\n'); err != nil {
					errs.Add(1)
					return
				}
				lat[i] = append(lat[i], time.Since(t))
			}
		}(i)
	}
	wg.Wait()
	var all []time.Duration
	for _, l := range lat {
		all = append(all, l...)
	}
	sort.Slice(all, func(a, b int) bool { return all[a] < all[b] })
	p99 := time.Duration(0)
	if len(all) > 0 {
		p99 = all[len(all)*99/100]
	}
	fmt.Printf("Requests/sec: %d\n99%% %.2fms\nerrors %d\n", len(all)/secs, float64(p99.Microseconds())/1000, errs.Load())
}

func main() {
	way := os.Args[2]
	switch way {
	case "lineload":
		n, _ := strconv.Atoi(os.Args[3])
		s, _ := strconv.Atoi(os.Args[4])
		lineLoad(os.Args[1], n, s)
		return
	case "client":
		n, _ := strconv.Atoi(os.Args[3])
		ok, at := 0, []string{}
		for i := 0; i < n; i++ {
			r, err := http.Get(fmt.Sprintf("%s/c/%d", os.Args[1], i%100))
			if err != nil {
				panic(err)
			}
			io.ReadAll(r.Body)
			r.Body.Close()
			if r.StatusCode == 200 {
				ok++
			}
			if (i+1)%(n/10) == 0 {
				st, _ := os.ReadFile("/proc/self/status")
				for _, l := range strings.Split(string(st), "\n") {
					if strings.HasPrefix(l, "VmRSS:") {
						at = append(at, strings.TrimSpace(strings.TrimSuffix(strings.TrimPrefix(l, "VmRSS:"), "kB")))
					}
				}
			}
		}
		fmt.Println(ok, strings.Join(at, " "))
		return
	}
	ln, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		panic(err)
	}
	os.WriteFile(os.Args[1], []byte(ln.Addr().String()), 0o644)
	if way == "hand" || way == "line" {
		for {
			c, err := ln.Accept()
			if err != nil {
				return
			}
			if way == "hand" {
				go httpConn(c)
			} else {
				go lineConn(c)
			}
		}
	}
	var seenMu sync.Mutex
	seen := map[string]int{}
	var itemsMu sync.Mutex
	items := map[int]*item{}
	for i := 0; i < 1000; i++ {
		items[i] = &item{i, fmt.Sprintf("record %d", i), []string{fmt.Sprintf("t%d", i%7), fmt.Sprintf("g%d", i%13)}, float64(i) * 1.25, 1000000}
	}
	big := strings.Repeat("0123456789abcdef", 16384)
	jobs := make(chan job, 64)
	for i := 0; i < 8; i++ {
		go func() {
			for j := range jobs {
				name := strings.TrimPrefix(j.r.URL.Path, "/")
				plain(j.w, "hello, "+name+": "+partsOf(name)+"\n")
				close(j.done)
			}
		}()
	}
	var conns atomic.Int64
	srv := &http.Server{ReadTimeout: 5 * time.Second, IdleTimeout: 5 * time.Second,
		ConnState: func(c net.Conn, s http.ConnState) {
			if s == http.StateNew {
				conns.Add(1)
			}
		},
		Handler: http.HandlerFunc(func(w http.ResponseWriter, r *http.Request) {
			if r.URL.Path == "/conns" {
				fmt.Fprint(w, conns.Load())
				return
			}
			switch way {
			case "join":
				name := strings.TrimPrefix(r.URL.Path, "/")
				ch := make(chan string)
				go func() { ch <- partsOf(name) }()
				plain(w, "hello, "+name+": "+<-ch+"\n")
			case "pool":
				j := job{w, r, make(chan struct{})}
				jobs <- j
				<-j.done
			case "session":
				id := strings.TrimPrefix(r.URL.Path, "/s/")
				seenMu.Lock()
				seen[id]++
				n := seen[id]
				seenMu.Unlock()
				plain(w, fmt.Sprintf("%s: visit %d\n", id, n))
			case "records":
				parts := strings.Split(r.URL.Path, "/")
				id := -1
				if len(parts) == 3 {
					if n, err := strconv.Atoi(parts[2]); err == nil {
						id = n
					}
				}
				body := []byte(`{"error":"no such record"}`)
				itemsMu.Lock()
				if it, ok := items[id]; ok {
					if parts[1] == "b" {
						it.Stock--
					}
					body, _ = json.Marshal(it)
				}
				itemsMu.Unlock()
				w.Header().Set("Content-Type", "text/plain")
				w.Write(body)
			case "small":
				plain(w, "ok")
			default:
				plain(w, big)
			}
		})}
	srv.Serve(ln)
}
GO
cat >"$tmp/sessions.lua" <<'LUA'
request = function() return wrk.format(nil, "/s/" .. math.random(1000)) end
LUA
cat >"$tmp/records.lua" <<'LUA'
request = function()
  local way = "/r/"
  if math.random(10) == 1 then way = "/b/" end
  return wrk.format(nil, way .. (math.random(1000) - 1))
end
LUA
(cd "$tmp/go" && go mod init ways >/dev/null 2>&1 && go build -o "$tmp/goways" .)
"$EXE" build "$tmp/ways.zyl" -o "$tmp/zylways" >/dev/null
"$EXE" build "$tmp/client.zyl" -o "$tmp/zylclient" >/dev/null

# start WHO WAY: a fresh server; pid in $pid, address in $addr.
start() {
  rm -f "$tmp/addr"
  "${spin[@]}" "$tmp/${1}ways" "$tmp/addr" "$2" >"$tmp/server.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  for _ in $(seq 200); do [ -s "$tmp/addr" ] && break; sleep 0.05; done
  addr="$(cat "$tmp/addr")"
}
stop() { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }
rss() { awk '$1 == "VmRSS:" {print $2}' "/proc/$pid/status"; }
hwm() { awk '$1 == "VmHWM:" {print $2}' "/proc/$pid/status"; }
fds() { ls "/proc/$pid/fd" | wc -l; }
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
conns() { ss -Htn state "$1" "( sport = :${addr##*:} )" | wc -l; }
# load WAY C SECS: the way's load, its report in $tmp/load.out.
load() {
  local t=4
  [ $(($2 % 4)) -ne 0 ] && t=2
  case "$1" in
    line) "$tmp/goways" "$addr" lineload "$2" "$3" ;;
    session) wrk -t"$t" -c"$2" -d"$3s" --latency --timeout 10s -s "$tmp/sessions.lua" "http://$addr/" ;;
    records) wrk -t"$t" -c"$2" -d"$3s" --latency --timeout 10s -s "$tmp/records.lua" "http://$addr/" ;;
    *) wrk -t"$t" -c"$2" -d"$3s" --latency --timeout 10s "http://$addr/ada" ;;
  esac
}
# half_open: 200 peers that each send half a request and stay quiet.
half_open() {
  python3 - "$addr" <<'PY' &
import socket, sys, time
host, port = sys.argv[1].rsplit(":", 1)
held = []
for _ in range(200):
    s = socket.create_connection((host, int(port)))
    s.sendall(b"GET /half HTTP/1.1\r\nHost: x\r\n")
    held.append(s)
time.sleep(9)
PY
  hp=$!
  sleep 8
  echo "$(fds)/$(conns established)"
  wait "$hp" 2>/dev/null || true
}

printf '%-7s %-4s %5s %9s %9s %9s %9s %9s %6s %8s %8s %7s\n' way who conns "req/s" "p99" "peak KiB" "1/3 KiB" "end KiB" level "est min" "est max" errors
for way in $WAYS; do
  for c in $CONNS; do
    for who in zyl go; do
      start "$who" "$way"
      load "$way" "$c" 2 >/dev/null 2>&1 || true
      quiet "${cpin[@]}" bash -c "$(declare -f load); tmp=$tmp addr=$addr; load $way $c $SECS" >"$tmp/load.out" 2>&1 &
      w=$!
      : >"$tmp/samples"
      s=0
      while kill -0 "$w" 2>/dev/null; do
        sleep 1
        e="$(conns established)"
        [ "$e" -gt 0 ] || continue
        s=$((s + 1))
        echo "$s $(rss) $e" >>"$tmp/samples"
      done
      wait "$w" || true
      n="$(wc -l <"$tmp/samples")"
      third="$(awk -v k=$((n / 3)) 'NR == k {print $2}' "$tmp/samples")"
      last="$(tail -1 "$tmp/samples" | awk '{print $2}')"
      emin="$(awk -v n="$n" 'NR > 2 && NR < n - 1 {print $3}' "$tmp/samples" | sort -n | head -1)"
      emax="$(awk '{print $3}' "$tmp/samples" | sort -n | tail -1)"
      rps="$(awk '/^Requests\/sec/ {printf "%d", $2}' "$tmp/load.out")"
      p99="$(awk '$1 == "99%" {print $2}' "$tmp/load.out")"
      errs="$(awk '/Socket errors/ {sub(/.*errors: /, ""); gsub(/ /, ""); print} /^errors/ {print $2}' "$tmp/load.out")"
      level="$(awk -v a="${third:-0}" -v b="${last:-0}" 'BEGIN { print (a > 0 && b <= a * 1.1) ? "yes" : "NO" }')"
      printf '%-7s %-4s %5s %9s %9s %9s %9s %9s %6s %8s %8s %7s\n' "$way" "$who" "$c" "$rps" "$p99" "$(hwm)" "$third" "$last" "$level" \
        "${emin:-0}" "${emax:-0}" "${errs:-none}"
      if [ -n "${SOAK_SAMPLES:-}" ]; then sed "s/^/  $way $who -c$c /" "$tmp/samples"; fi
      stop
    done
  done
  # Peers that vanish: descriptors / established connections before, after
  # a wrk (or line load) killed -9 in mid-run, after half-open peers.
  for who in zyl go; do
    start "$who" "$way"
    f0="$(fds)"
    load "$way" 500 20 >/dev/null 2>&1 &
    lp=$!
    sleep 4
    pkill -9 -P "$lp" 2>/dev/null || true
    kill -9 "$lp" 2>/dev/null || true
    wait "$lp" 2>/dev/null || true
    sleep 7
    f1="$(fds)/$(conns established)"
    f2="$(half_open)"
    sleep 2
    k0="$(ticks)"
    sleep 5
    k1="$(ticks)"
    printf '%-7s %-4s descriptors/established: at the start %s, after kill -9 %s, with 200 half-open %s, after %s; idle ticks in 5 s %s\n' \
      "$way" "$who" "$f0" "$f1" "$f2" "$(fds)/$(conns established)" "$((k1 - k0))"
    stop
  done
done

# The client: NCLIENT requests to a Go server over kept connections.
start go small
for who in zyl go; do
  before="$(curl -s "http://$addr/conns")"
  if [ "$who" = zyl ]; then out="$(quiet "${cpin[@]}" /usr/bin/time -f '%e %M' -o "$tmp/time" "$tmp/zylclient" "http://$addr" "$NCLIENT")"
  else out="$(quiet "${cpin[@]}" /usr/bin/time -f '%e %M' -o "$tmp/time" "$tmp/goways" "http://$addr" client "$NCLIENT")"; fi
  after="$(curl -s "http://$addr/conns")"
  read -r secs peak <"$tmp/time"
  ok="${out%% *}"
  printf 'client %-4s %s requests, %s answered 200, %s s, connections %s, peak %s KiB, KiB at each tenth: %s\n' \
    "$who" "$NCLIENT" "$ok" "$secs" "$((after - before - 1))" "$peak" "${out#* }"
done
stop
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
