#!/usr/bin/env bash
# One table for a server as users write it (accept on the main thread, a
# task per request in a TaskGroup, "/" a 12-byte text) beside its Go
# net/http twin: wrk --latency at -c1 (-t1), -c64 and -c256 (-t4), SECS
# seconds a run, the two servers in turn, the best of ROUNDS: requests a
# second, p99, each server's peak resident size (VmHWM, KiB) after the
# run, and zyl/Go. Then a fresh pair takes ab -k -c16 requests until it
# has answered 10,000, 100,000 and 500,000 and prints the resident size
# (VmRSS, KiB) at each: a task per request that left anything behind
# grows the last column.
# SERVER_CPUS and CLIENT_CPUS (taskset lists) pin the servers and the
# clients apart; QUIET_LOCK=FILE takes that lock (flock) around each pair.
# Usage: bench/serve_table.sh [ZYL_EXE] [SECS] [ROUNDS]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
SECS="${2:-3}"
ROUNDS="${3:-3}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
command -v wrk >/dev/null && command -v ab >/dev/null && command -v go >/dev/null ||
  { echo "needs wrk, ab and go"; exit 1; }
tmp="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
export ZYL_CACHE_DIR="$tmp/cache"
cat >"$tmp/server.zyl" <<'ZYL'
fn answer(x net.Exchange)
    x.respond(net.Response(status: 200, headers: {"Content-Type": "text/plain"}, body: "hello, world", all_headers: {})) else
        return

fn main() ! net.NetError | fs.IoError
    s := net.serve("127.0.0.1:0")?
    fs.write_text(env.args()[0], s.addr())?
    mut g := TaskGroup()
    while true
        x := s.accept()?
        g.add(spawn answer(x))
ZYL
mkdir -p "$tmp/gosrv"
cat >"$tmp/gosrv/main.go" <<'GO'
package main

import (
	"io"
	"net"
	"net/http"
	"os"
)

func main() {
	ln, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		panic(err)
	}
	os.WriteFile(os.Args[1], []byte(ln.Addr().String()), 0o644)
	http.HandleFunc("/", func(w http.ResponseWriter, r *http.Request) {
		w.Header().Set("Content-Type", "text/plain")
		io.WriteString(w, "hello, world")
	})
	http.Serve(ln, nil)
}
GO
(cd "$tmp/gosrv" && go mod init gosrv >/dev/null 2>&1 && go build -o "$tmp/go_server" .)
"$EXE" build "$tmp/server.zyl" -o "$tmp/zyl_server" >/dev/null
on() { local c="$1"; shift; if [ -n "$c" ]; then taskset -c "$c" "$@"; else "$@"; fi; }
quiet() { if [ -n "${QUIET_LOCK:-}" ]; then flock "$QUIET_LOCK" "$@"; else "$@"; fi; }
declare -A pid
start() {
  rm -f "$tmp/addr.$1"
  local pin=() exe="$tmp/zyl_server"
  [ -z "${SERVER_CPUS:-}" ] || pin=(taskset -c "$SERVER_CPUS")
  [ "$1" = zyl ] || exe="$tmp/go_server"
  # taskset execs the server: $! is the server's own pid.
  if [ "$1" = zyl ]; then "${pin[@]}" "$exe" "$tmp/addr.$1" & else ZYL_OPT_OFF= "${pin[@]}" "$exe" "$tmp/addr.$1" & fi
  pids+=($!)
  pid[$1]=$!
  for _ in $(seq 200); do [ -s "$tmp/addr.$1" ] && break; sleep 0.05; done
}
kib() { awk -v k="$2:" '$1 == k {print $2}' "/proc/$1/status"; }
start zyl
start go
# wrk once against one server: "r/s p99ms".
one() {
  on "${CLIENT_CPUS:-}" wrk --latency -t"$1" -c"$2" -d"${SECS}s" "http://$(cat "$tmp/addr.$3")/" 2>&1 |
    awk '/^Requests\/sec/ {r = $2}
         $1 == "99%" {v = $2; if (v ~ /us$/) {sub(/us$/, "", v); v /= 1000} else if (v ~ /ms$/) sub(/ms$/, "", v); else if (v ~ /s$/) {sub(/s$/, "", v); v *= 1000}; p = v}
         END {printf "%d %.2f\n", r, p}'
}
export -f one on
export tmp SECS CLIENT_CPUS
printf '%-6s %9s %9s %6s %9s %9s %9s %9s\n' load "zyl r/s" "go r/s" zyl/go "zyl p99" "go p99" "zyl KiB" "go KiB"
for line in "1 1" "4 64" "4 256"; do
  set -- $line
  bz=0 bg=0 pz=999999 pg=999999
  for _ in $(seq "$ROUNDS"); do
    out=$(quiet bash -c "one $1 $2 zyl; one $1 $2 go")
    read -r z zp g gp <<<"$(echo $out)"
    [ "${z%.*}" -gt "$bz" ] && bz=$z
    [ "${g%.*}" -gt "$bg" ] && bg=$g
    pz=$(awk -v a="$pz" -v b="$zp" 'BEGIN{print (b < a) ? b : a}')
    pg=$(awk -v a="$pg" -v b="$gp" 'BEGIN{print (b < a) ? b : a}')
  done
  printf '%-6s %9d %9d %6s %7sms %7sms %9s %9s\n' "-c$2" "$bz" "$bg" \
    "$(awk -v a="$bz" -v b="$bg" 'BEGIN{ if (b>0) printf "%.2f", a/b; else print "-" }')" \
    "$pz" "$pg" "$(kib "${pid[zyl]}" VmHWM)" "$(kib "${pid[go]}" VmHWM)"
done
# A fresh pair for the growth: resident size after 10k, 100k and 500k requests.
for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
pids=()
start zyl
start go
printf '%-6s %9s %9s %9s %9s\n' rss who 10k 100k 500k
for who in zyl go; do
  row=""
  for n in 10000 90000 400000; do
    on "${CLIENT_CPUS:-}" ab -q -k -c16 -n "$n" "http://$(cat "$tmp/addr.$who")/" >"$tmp/ab.out" 2>&1 || true
    fails=$(awk '/^Failed requests/ {print $3}' "$tmp/ab.out")
    row="$row $(kib "${pid[$who]}" VmRSS)"
    [ "${fails:-0}" = 0 ] || row="$row(fail $fails)"
  done
  printf '%-6s %9s %9s %9s %9s\n' rss "$who" $row
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
