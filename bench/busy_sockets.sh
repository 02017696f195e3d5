#!/usr/bin/env bash
# How long a socket that gets ready waits while every worker computes: a
# server (a task per connection, lines in, lines out) whose "w" requests
# compute for 50 ms each, 16 Go clients asking "w" one after another (with
# THINK ms between, default 0) on a pool of THREADS workers (default 8),
# and a probe connection asking "p", answered at once, 300 times with 1 to
# 4 ms between. Printed for the zyl server and its Go twin (GOMAXPROCS the
# same): the probe's round trip, p50, p90, p99 and max in ms, each of
# ROUNDS rounds (default 3). The zyl server's probe waits for a worker's
# turn (a loop poll asked to give it), not for the poll keeper's rest.
# Usage: bench/busy_sockets.sh [ZYL_EXE] [ROUNDS] [THINK] [THREADS]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
ROUNDS="${2:-3}"
THINK="${3:-0}"
THREADS="${4:-8}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export ZYL_CACHE_DIR="$tmp/cache"
cat >"$tmp/server.zyl" <<'ZYL'
# Serves lines on a port it prints: "w" computes for 50 ms, "p" answers at once.
fn spin(ms int) int
    t0 := time.now_ms()
    mut x := 1
    while time.now_ms() - t0 < ms
        for i in 0..20000
            x = (x * 1103515245 + i) % 2147483647
    x

fn handle(c net.Conn) int
    mut n := 0
    while true
        got := c.read_line() else return n
        line := got else return n
        if line == "w"
            c.write("{spin(50) % 10}\n") else return n
        else
            c.write("ok\n") else return n
        n += 1
    n

fn main() ! net.NetError | Trapped
    l := net.listen("127.0.0.1:0")?
    io.eprint(l.addr().split(":")[1])
    mut g := TaskGroup[int]()
    for _ in 0..17
        c := l.accept()?
        g.add(spawn handle(c))
    print("served {g.wait_all()?.sum()}")
ZYL
mkdir -p "$tmp/srv" "$tmp/cli"
cat >"$tmp/srv/main.go" <<'GO'
package main

import (
	"bufio"
	"fmt"
	"net"
	"os"
	"strings"
	"sync"
	"time"
)

func spin(ms int64) int {
	t0 := time.Now()
	x := 1
	for time.Since(t0).Milliseconds() < ms {
		for i := 0; i < 20000; i++ {
			x = (x*1103515245 + i) % 2147483647
		}
	}
	return x
}

func main() {
	l, _ := net.Listen("tcp", "127.0.0.1:0")
	fmt.Println(strings.Split(l.Addr().String(), ":")[1])
	os.Stdout.Sync()
	var wg sync.WaitGroup
	for k := 0; k < 17; k++ {
		c, _ := l.Accept()
		wg.Add(1)
		go func(c net.Conn) {
			defer wg.Done()
			r := bufio.NewReader(c)
			for {
				line, err := r.ReadString('\n')
				if err != nil {
					return
				}
				if line == "w\n" {
					fmt.Fprintf(c, "%d\n", spin(50)%10)
				} else {
					c.Write([]byte("ok\n"))
				}
			}
		}(c)
	}
	wg.Wait()
}
GO
cat >"$tmp/cli/main.go" <<'GO'
package main

import (
	"bufio"
	"fmt"
	"net"
	"os"
	"sort"
	"strconv"
	"sync"
	"time"
)

func main() {
	port := os.Args[1]
	think := 0
	if len(os.Args) > 2 {
		think, _ = strconv.Atoi(os.Args[2])
	}
	var wg sync.WaitGroup
	done := make(chan bool)
	for k := 0; k < 16; k++ {
		c, err := net.Dial("tcp", "127.0.0.1:"+port)
		if err != nil {
			panic(err)
		}
		wg.Add(1)
		go func(c net.Conn) {
			defer wg.Done()
			r := bufio.NewReader(c)
			for {
				select {
				case <-done:
					c.Close()
					return
				default:
				}
				c.Write([]byte("w\n"))
				if _, err := r.ReadString('\n'); err != nil {
					return
				}
				if think > 0 {
					time.Sleep(time.Duration(think) * time.Millisecond)
				}
			}
		}(c)
	}
	p, _ := net.Dial("tcp", "127.0.0.1:"+port)
	r := bufio.NewReader(p)
	time.Sleep(200 * time.Millisecond)
	var lat []float64
	for i := 0; i < 300; i++ {
		t0 := time.Now()
		p.Write([]byte("p\n"))
		r.ReadString('\n')
		lat = append(lat, float64(time.Since(t0).Microseconds())/1000)
		time.Sleep(time.Duration(1000+i*37%3000) * time.Microsecond)
	}
	close(done)
	p.Close()
	wg.Wait()
	sort.Float64s(lat)
	fmt.Printf("probe ms: p50 %.2f p90 %.2f p99 %.2f max %.2f\n", lat[len(lat)/2], lat[len(lat)*9/10], lat[len(lat)*99/100], lat[len(lat)-1])
}
GO
printf 'module busy\ngo 1.21\n' >"$tmp/go.mod"
(cd "$tmp" && go build -o go_server ./srv && go build -o go_client ./cli)
"$EXE" build "$tmp/server.zyl" -o "$tmp/zyl_server" >/dev/null
# probe NAME CMD...: the server prints its port first (the zyl one on
# standard error, unbuffered).
probe() {
  name="$1"
  shift
  coproc S { "$@" 2>&1; }
  read -r port <&"${S[0]}"
  printf '%-4s ' "$name"
  "$tmp/go_client" "$port" "$THINK"
  wait "${S_PID:-}" 2>/dev/null || true
}
for _ in $(seq "$ROUNDS"); do
  probe zyl env ZYL_THREADS="$THREADS" "$tmp/zyl_server"
  probe go env GOMAXPROCS="$THREADS" "$tmp/go_server"
done
