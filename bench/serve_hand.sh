#!/usr/bin/env bash
# HTTP servers written by hand over net.listen, as a user writes one, each
# beside its Go twin (net.Listen, a goroutine a connection, bufio): a task a
# connection that reads lines, keeps the connection for HTTP/1.1 and for
# HTTP/1.0 that asks for it, and drains a body it doesn't read. In one run,
# the two in turn: `ab -c50` a connection a request, `ab -k -c100` kept,
# `wrk -t4 -c200` kept (answers a second and p99), and the resident size
# after 10,000 requests and after FRESH more on new connections, KEPT more
# on kept ones and FRESH again: it must level off, as a finished task and
# a closed connection give back what they held. Beside the rates, each
# server's processor time a request (user and system, from /proc), which a
# loaded machine moves far less than the rates.
# Usage: bench/serve_hand.sh [ZYL_EXE] [FRESH] [KEPT]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
FRESH="${2:-100000}"
KEPT="${3:-1000000}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
export ZYL_CACHE_DIR="$tmp/cache"

cat >"$tmp/hand.zyl" <<'ZYL'
fn handle(c net.Conn)
    c.set_timeout(10000) else
        return
    while true
        first := c.read_line() else break
        line := first else break
        if line == ""
            continue
        mut len := 0
        mut close := line.ends_with("HTTP/1.0")
        while true
            got := c.read_line() else break
            h := got else break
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

fn main() ! net.NetError | fs.IoError
    l := net.listen("127.0.0.1:0")?
    fs.write_text(env.args()[0], l.addr())?
    mut g := TaskGroup()
    while true
        c := l.accept()?
        g.add(spawn handle(c))
ZYL
mkdir -p "$tmp/gohand"
cat >"$tmp/gohand/main.go" <<'GO'
package main

import (
	"bufio"
	"fmt"
	"io"
	"net"
	"os"
	"strconv"
	"strings"
)

func handle(c net.Conn) {
	defer c.Close()
	r := bufio.NewReader(c)
	for {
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

func main() {
	l, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		panic(err)
	}
	os.WriteFile(os.Args[1], []byte(l.Addr().String()), 0o644)
	for {
		c, err := l.Accept()
		if err != nil {
			return
		}
		go handle(c)
	}
}
GO
"$EXE" build "$tmp/hand.zyl" -o "$tmp/hand" >/dev/null
(cd "$tmp/gohand" && go mod init gohand >/dev/null 2>&1 && go build -o "$tmp/gohand/gohand" .)

rss() { awk '/VmRSS/{print $2}' "/proc/$1/status"; }
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
per() { echo "$(( ($2 - $1) * 1000000 / $(getconf CLK_TCK) / $3 ))"; }
rate() { awk '/Requests per second/{printf "%.0f", $4}' "$1"; }
start() {
  rm -f "$tmp/addr"
  "$@" "$tmp/addr" >"$tmp/server.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  for _ in $(seq 200); do [ -s "$tmp/addr" ] && break; sleep 0.05; done
  addr="$(cat "$tmp/addr")"
}
echo "load $(cut -d' ' -f1-3 /proc/loadavg)"
for who in zyl go; do
  if [ "$who" = zyl ]; then start "$tmp/hand"; else start "$tmp/gohand/gohand"; fi
  ab -q -n 10000 -c 50 "http://$addr/" >"$tmp/ab0" 2>&1
  r0="$(rss "$pid")"
  t0="$(ticks "$pid")"
  ab -q -n 20000 -c 50 "http://$addr/" >"$tmp/ab1" 2>&1
  t1="$(ticks "$pid")"
  ab -q -k -n 200000 -c 100 "http://$addr/" >"$tmp/ab2" 2>&1
  t2="$(ticks "$pid")"
  wrk -t4 -c200 -d3s --latency "http://$addr/" >"$tmp/wrk" 2>&1
  w="$(awk '/Requests\/sec/{printf "%.0f", $2}' "$tmp/wrk")"
  p99="$(awk '$1=="99%"{print $2}' "$tmp/wrk")"
  printf '%-4s a connection a request %6s/s (%s us of processor)   ab -k %6s/s (%s us)   wrk %7s/s p99 %s\n' \
    "$who" "$(rate "$tmp/ab1")" "$(per "$t0" "$t1" 20000)" "$(rate "$tmp/ab2")" "$(per "$t1" "$t2" 200000)" "$w" "$p99"
  ab -q -n "$FRESH" -c 50 "http://$addr/" >"$tmp/ab3" 2>&1
  r1="$(rss "$pid")"
  ab -q -k -n "$KEPT" -c 100 "http://$addr/" >"$tmp/ab4" 2>&1
  r2="$(rss "$pid")"
  ab -q -n "$FRESH" -c 50 "http://$addr/" >"$tmp/ab5" 2>&1
  r3="$(rss "$pid")"
  hwm="$(awk '/VmHWM/{print $2}' "/proc/$pid/status")"
  printf '%-4s resident KiB: after 10,000 %s, +%s new %s, +%s kept %s, +%s new %s; peak %s\n' \
    "$who" "$r0" "$FRESH" "$r1" "$KEPT" "$r2" "$FRESH" "$r3" "$hwm"
  kill "$pid"
done
