#!/usr/bin/env bash
# An upload server beside its Go twin (net/http, the body read in 64 KiB
# pieces): for uploads of 1, 10 and 100 MiB (curl, which asks for 100
# Continue past 1 MiB), each server's peak resident size, fresh for each
# size, and the uploads' rate over ROUNDS of them one after another, then
# over ROUNDS of them 8 at once. The zyl server runs twice: with
# `set_body_inline(65536)`, which leaves a longer body to the handler's
# `read_bytes`, and without it, where every body is read whole before the
# handler runs. Also: a refusal from the headers (401 to a 100 MiB upload
# that asks for 100 Continue), which should take no time at all.
# CHUNKED=1 sends every upload chunked (curl's Transfer-Encoding), so the
# server reads it by its chunks, whole (chunksfit) or by the handler.
# Usage: bench/serve_upload.sh [ZYL_EXE] [ROUNDS]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
ROUNDS="${2:-5}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
export ZYL_CACHE_DIR="$tmp/cache"

cat >"$tmp/up.zyl" <<'ZYL'
fn answer(x net.Exchange)
    if x.request.path == "/refuse"
        x.respond(net.Response(status: 401, headers: {}, body: "no", all_headers: {})) else
            return
        return
    mut n := x.request.data.len()
    mut sum := 0
    while true
        b := x.read_bytes(65536) else
            return
        if b.len() == 0
            break
        n += b.len()
        sum += b[b.len() - 1].to_int()
    x.respond(net.Response(status: 200, headers: {}, body: "{n} {sum}", all_headers: {})) else
        return

fn main() ! net.NetError | fs.IoError
    s := net.serve("127.0.0.1:0")?
    s.set_body_limit(200000000)?
    if env.args()[1] == "stream"
        s.set_body_inline(65536)?
    fs.write_text(env.args()[0], s.addr())?
    mut g := TaskGroup()
    while true
        x := s.accept()?
        g.add(spawn answer(x))
ZYL
mkdir -p "$tmp/goup"
cat >"$tmp/goup/main.go" <<'GO'
package main

import (
	"fmt"
	"io"
	"net"
	"net/http"
	"os"
)

func main() {
	l, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		panic(err)
	}
	os.WriteFile(os.Args[1], []byte(l.Addr().String()), 0o644)
	http.Serve(l, http.HandlerFunc(func(w http.ResponseWriter, r *http.Request) {
		if r.URL.Path == "/refuse" {
			w.WriteHeader(401)
			w.Write([]byte("no"))
			return
		}
		buf := make([]byte, 65536)
		n, sum := 0, 0
		for {
			k, err := r.Body.Read(buf)
			if k > 0 {
				n += k
				sum += int(buf[k-1])
			}
			if err == io.EOF {
				break
			}
			if err != nil {
				return
			}
		}
		fmt.Fprintf(w, "%d %d", n, sum)
	}))
}
GO
"$EXE" build "$tmp/up.zyl" -o "$tmp/up" >/dev/null
(cd "$tmp/goup" && go mod init goup >/dev/null 2>&1 && go build -o "$tmp/goup/goup" .)
for m in 1 10 100; do head -c $((m * 1048576)) /dev/urandom >"$tmp/body$m"; done

start() {
  rm -f "$tmp/addr"
  "$@" >"$tmp/server.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  for _ in $(seq 200); do [ -s "$tmp/addr" ] && break; sleep 0.05; done
  addr="$(cat "$tmp/addr")"
}
ms() { date +%s%3N; }
chunked=(); [ "${CHUNKED:-0}" = 1 ] && chunked=(-H 'Transfer-Encoding: chunked')
up() { curl -s -o /dev/null -w '%{http_code}' "${chunked[@]}" --data-binary "@$tmp/body$1" "http://$addr/up"; }
echo "load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-11s %5s %9s %12s %14s\n' server MiB "peak KiB" "MiB/s one" "MiB/s 8 at once"
for who in zyl-stream zyl-whole go; do
  for m in 1 10 100; do
    case "$who" in
      zyl-stream) start "$tmp/up" "$tmp/addr" stream ;;
      zyl-whole) start "$tmp/up" "$tmp/addr" whole ;;
      go) start "$tmp/goup/goup" "$tmp/addr" ;;
    esac
    t0="$(ms)"
    for _ in $(seq "$ROUNDS"); do up "$m" >/dev/null; done
    t1="$(ms)"
    for _ in $(seq "$ROUNDS"); do
      for _ in 1 2 3 4 5 6 7 8; do up "$m" >/dev/null & done
      wait $(jobs -rp | grep -v "^$pid$") 2>/dev/null || true
    done
    t2="$(ms)"
    hwm="$(awk '/VmHWM/{print $2}' "/proc/$pid/status")"
    printf '%-11s %5s %9s %12s %14s\n' "$who" "$m" "$hwm" \
      "$(( m * ROUNDS * 1000 / (t1 - t0 + 1) ))" "$(( 8 * m * ROUNDS * 1000 / (t2 - t1 + 1) ))"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
  done
  start "$tmp/up" "$tmp/addr" stream
  [ "$who" = go ] && { kill "$pid"; start "$tmp/goup/goup" "$tmp/addr"; }
  [ "$who" = zyl-whole ] && { kill "$pid"; start "$tmp/up" "$tmp/addr" whole; }
  t0="$(ms)"
  code="$(curl -s -o /dev/null -w '%{http_code}' -H 'Expect: 100-continue' --data-binary "@$tmp/body100" "http://$addr/refuse")"
  t1="$(ms)"
  printf '%-11s refused a 100 MiB upload from its headers: %s in %s ms\n' "$who" "$code" "$((t1 - t0))"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
done
