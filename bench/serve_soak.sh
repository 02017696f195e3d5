#!/usr/bin/env bash
# A server written the docs' way (net.serve, a handler per request, kept
# connections) under minutes of wrk, beside its Go net/http twin: does its
# resident size level off, and are connections kept? Three zyl servers: the
# handler called in the accept loop ("inline"), a task per request in
# a TaskGroup that lives as long as the server ("task") and four worker
# tasks that each accept and answer ("workers"). For each server
# and each C in CONNS, wrk -t4 -cC (-t2 when C is not a multiple of 4:
# wrk opens C / threads a thread) for SECS seconds; every second the
# server's resident size and its established connections are sampled.
# Printed: requests a second, p99, peak resident, the resident size at a
# third and at the end of the run (level: the end within 10% of the
# third), the fewest and most connections seen, and wrk's socket errors
# and the TIME_WAITs on the server's port after (a server that closed
# kept connections leaves one a close; net.serve closes one after its
# 1,000th request, so about rate / 1,000 a second of them is expected).
# SOAK_SAMPLES=1 prints each second's sample (second, KiB, connections).
# QUIET_LOCK=FILE takes that lock (flock) around each timed run;
# CPUS_SERVER / CPUS_CLIENT pin (taskset lists, e.g. 10-11 and 12-14).
# Usage: bench/serve_soak.sh [ZYL_EXE] [SECS] [CONNS]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
SECS="${2:-60}"
CONNS="${3:-50 500}"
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

cat >"$tmp/server.zyl" <<'ZYL'
fn answer(x net.Exchange)
    name := x.request.path.strip_prefix("/") else ""
    agent := x.request.headers.get("user-agent") else "?"
    mut parts := List[str]()
    for i in 0..8
        parts.push("{name}-{i}")
    body := "hello, {name} ({agent}): {parts.join(",")}\n"
    x.respond(net.Response(status: 200, headers: {"Content-Type": "text/plain"}, body: body, all_headers: {})) else
        return

fn worker(s net.Server)
    while true
        answer(s.accept() else return)

fn main() ! net.NetError | fs.IoError | Trapped
    s := net.serve("127.0.0.1:0")?
    fs.write_text(env.args()[0], s.addr())?
    if env.args()[1] == "workers"
        mut g := TaskGroup()
        for _ in 0..4
            g.add(spawn worker(s))
        g.wait_all()?
    elif env.args()[1] == "task"
        mut g := TaskGroup()
        while true
            x := s.accept()?
            g.add(spawn answer(x))
    else
        while true
            answer(s.accept()?)
ZYL
mkdir -p "$tmp/gosrv"
cat >"$tmp/gosrv/main.go" <<'GO'
package main

import (
	"fmt"
	"net"
	"net/http"
	"os"
	"strings"
)

func main() {
	ln, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		panic(err)
	}
	os.WriteFile(os.Args[1], []byte(ln.Addr().String()), 0o644)
	http.HandleFunc("/", func(w http.ResponseWriter, r *http.Request) {
		name := strings.TrimPrefix(r.URL.Path, "/")
		agent := r.Header.Get("User-Agent")
		if agent == "" {
			agent = "?"
		}
		parts := make([]string, 0, 8)
		for i := 0; i < 8; i++ {
			parts = append(parts, fmt.Sprintf("%s-%d", name, i))
		}
		w.Header().Set("Content-Type", "text/plain")
		fmt.Fprintf(w, "hello, %s (%s): %s\n", name, agent, strings.Join(parts, ","))
	})
	http.Serve(ln, nil)
}
GO
(cd "$tmp/gosrv" && go mod init gosrv >/dev/null 2>&1 && go build -o "$tmp/go_server" .)
"$EXE" build "$tmp/server.zyl" -o "$tmp/zyl_server" >/dev/null

# start WHO: a fresh server; pid in $pid, address in $addr.
start() {
  rm -f "$tmp/addr"
  case "$1" in
    go) "${spin[@]}" "$tmp/go_server" "$tmp/addr" & ;;
    *) "${spin[@]}" "$tmp/zyl_server" "$tmp/addr" "$1" & ;;
  esac
  pid=$!
  pids+=("$pid")
  for _ in $(seq 200); do [ -s "$tmp/addr" ] && break; sleep 0.05; done
  addr="$(cat "$tmp/addr")"
}
stop() { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }
rss() { awk '$1 == "VmRSS:" {print $2}' "/proc/$pid/status"; }
hwm() { awk '$1 == "VmHWM:" {print $2}' "/proc/$pid/status"; }
# conns STATE: the server port's connections in that state (server side).
conns() { ss -Htn state "$1" "( sport = :${addr##*:} )" | wc -l; }

printf '%-7s %5s %9s %9s %9s %9s %9s %6s %9s %9s %7s %6s\n' who conns "req/s" "p99" "peak KiB" "1/3 KiB" "end KiB" level "est min" "est max" "errors" "tw"
for c in $CONNS; do
  for who in inline task workers go; do
    start "$who"
    # A warm-up, so the first third is past the server's first growth.
    wrk -t2 -c"$c" -d2s "http://$addr/w" >/dev/null 2>&1 || true
    t=4; [ $((c % 4)) -ne 0 ] && t=2
    quiet "${cpin[@]}" wrk -t"$t" -c"$c" -d"${SECS}s" --latency --timeout 10s "http://$addr/ada" >"$tmp/wrk.out" 2>&1 &
    w=$!
    : >"$tmp/samples"
    # Sampled while wrk runs (not while it waits for the lock).
    s=0
    while kill -0 "$w" 2>/dev/null; do
      sleep 1
      e="$(conns established)"
      [ "$e" -gt 0 ] || continue
      s=$((s + 1))
      echo "$s $(rss) $e" >>"$tmp/samples"
    done
    wait "$w" || true
    sleep 1
    n="$(wc -l <"$tmp/samples")"
    third="$(awk -v k=$((n / 3)) 'NR == k {print $2}' "$tmp/samples")"
    last="$(tail -1 "$tmp/samples" | awk '{print $2}')"
    emin="$(awk -v n="$n" 'NR > 2 && NR < n - 1 {print $3}' "$tmp/samples" | sort -n | head -1)"
    emax="$(awk '{print $3}' "$tmp/samples" | sort -n | tail -1)"
    rps="$(awk '/^Requests\/sec/ {printf "%d", $2}' "$tmp/wrk.out")"
    p99="$(awk '$1 == "99%" {print $2}' "$tmp/wrk.out")"
    errs="$(awk '/Socket errors/ {sub(/.*errors: /, ""); gsub(/ /, ""); print}' "$tmp/wrk.out")"
    level="$(awk -v a="${third:-0}" -v b="${last:-0}" 'BEGIN { print (a > 0 && b <= a * 1.1) ? "yes" : "NO" }')"
    printf '%-7s %5s %9s %9s %9s %9s %9s %6s %9s %9s %7s %6s\n' "$who" "$c" "$rps" "$p99" "$(hwm)" "$third" "$last" "$level" \
      "${emin:-0}" "${emax:-0}" "${errs:-none}" "$(conns time-wait)"
    if [ -n "${SOAK_SAMPLES:-}" ]; then sed "s/^/  $who -c$c /" "$tmp/samples"; fi
    stop
  done
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
