#!/usr/bin/env bash
# The system edge against Go: each function prints one line of figures.
#   loopback_tcp: 100 MiB written through a loopback TCP connection in
#   64 KiB writes and read back in 64 KiB reads by a task (a goroutine in
#   Go) of the same program; best of ROUNDS runs, interleaved.
# Usage: bench/edge_tcp.sh [ZYL_EXE] [ROUNDS] (bench/edge.sh runs it too)
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
ROUNDS="${2:-5}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export GOCACHE="$tmp/gocache" GOPATH="$tmp/gopath" GOFLAGS=-mod=mod GO111MODULE=off

# secs CMD...: the wall seconds of one run, its output checked to be $want.
secs() {
  local t0="$EPOCHREALTIME" got
  got="$("$@")"
  [ "$got" = "$want" ] || { echo "edge.sh: $1 printed $got, not $want" >&2; exit 1; }
  awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }'
}

# compare NAME ZYL_EXE GO_EXE: best of ROUNDS each, run in turn.
compare() {
  local name="$1" z="" g="" s
  for _ in $(seq "$ROUNDS"); do
    s="$(secs "$2")"
    if [ -z "$z" ] || [ "$(echo "$s < $z" | bc -l)" = 1 ]; then z=$s; fi
    s="$(secs "$3")"
    if [ -z "$g" ] || [ "$(echo "$s < $g" | bc -l)" = 1 ]; then g=$s; fi
  done
  printf '%-14s zyl %7.3f s   go %7.3f s   zyl/go %5.2f\n' "$name" "$z" "$g" "$(echo "$z / $g" | bc -l)"
}

loopback_tcp() {
  cat >"$tmp/tcp.zyl" <<'ZYL'
fn sink(l net.Listener) int
    c := l.accept() else return -1
    mut n := 0
    while true
        b := c.read_bytes(65536) else return -1
        if b.len() == 0
            break
        n += b.len()
    c.close()
    n

fn main() ! net.NetError | Trapped
    l := net.listen("127.0.0.1:0")?
    port := l.addr().split(":")[1].to_int() else 0
    t := spawn sink(l)
    c := net.connect("127.0.0.1", port)?
    chunk := "a".repeat(65536)
    for _ in 0..1600
        c.write(chunk)?
    c.close()
    print(t.wait()?)
ZYL
  cat >"$tmp/tcp.go" <<'GO'
package main

import (
	"fmt"
	"net"
	"strings"
)

func main() {
	l, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		panic(err)
	}
	done := make(chan int)
	go func() {
		c, err := l.Accept()
		if err != nil {
			panic(err)
		}
		buf := make([]byte, 65536)
		n := 0
		for {
			k, err := c.Read(buf)
			n += k
			if err != nil {
				break
			}
		}
		c.Close()
		done <- n
	}()
	c, err := net.Dial("tcp", l.Addr().String())
	if err != nil {
		panic(err)
	}
	chunk := []byte(strings.Repeat("a", 65536))
	for i := 0; i < 1600; i++ {
		if _, err := c.Write(chunk); err != nil {
			panic(err)
		}
	}
	c.Close()
	fmt.Println(<-done)
}
GO
  "$EXE" build "$tmp/tcp.zyl" -o "$tmp/tcp_zyl" >/dev/null
  (cd "$tmp" && go build -o "$tmp/tcp_go" tcp.go)
  want=104857600
  compare loopback_tcp "$tmp/tcp_zyl" "$tmp/tcp_go"
}

loopback_tcp
