#!/usr/bin/env bash
# Kept connections, short answers: a zyl server (accept on the main thread,
# a task per request in a TaskGroup) beside its Go net/http twin, two
# routes: "/" a 12-byte text, "/json" a small record encoded per request.
# wrk at -c1 (-t1), -c4 and -c64 (-t4), SECS seconds a run; ROUNDS rounds,
# the two servers in turn in each, the best of each line, and zyl/Go.
# SERVER_CPUS and CLIENT_CPUS (taskset lists) pin the servers and wrk
# apart; QUIET_LOCK=FILE takes that lock (flock) around each timed pair.
# ZYL_OPT_OFF, when set, reaches the zyl server alone.
# Usage: bench/serve_keep.sh [ZYL_EXE] [SECS] [ROUNDS]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
SECS="${2:-3}"
ROUNDS="${3:-3}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
command -v wrk >/dev/null && command -v go >/dev/null || { echo "needs wrk and go"; exit 1; }
tmp="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
export ZYL_CACHE_DIR="$tmp/cache"
on() { local c="$1"; shift; if [ -n "$c" ]; then taskset -c "$c" "$@"; else "$@"; fi; }
quiet() { if [ -n "${QUIET_LOCK:-}" ]; then flock "$QUIET_LOCK" "$@"; else "$@"; fi; }

cat >"$tmp/server.zyl" <<'ZYL'
struct Item
    id int
    name str
    qty int
    tags List[str]

impl ToJson for Item

fn answer(x net.Exchange, n int)
    if x.request.path == "/json"
        it := Item(id: n, name: "widget", qty: 12, tags: ["a", "bb"])
        x.respond(net.Response(status: 200, headers: {"Content-Type": "application/json"}, body: it.to_json().to_text(), all_headers: {})) else
            return
    else
        x.respond(net.Response(status: 200, headers: {"Content-Type": "text/plain"}, body: "hello, world", all_headers: {})) else
            return

fn main() ! net.NetError | fs.IoError
    s := net.serve("127.0.0.1:0")?
    fs.write_text(env.args()[0], s.addr())?
    mut g := TaskGroup()
    mut n := 0
    while true
        x := s.accept()?
        n += 1
        g.add(spawn answer(x, n))
ZYL
mkdir -p "$tmp/gosrv"
cat >"$tmp/gosrv/main.go" <<'GO'
package main

import (
	"encoding/json"
	"io"
	"net"
	"net/http"
	"os"
	"sync/atomic"
)

type Item struct {
	ID   int      `json:"id"`
	Name string   `json:"name"`
	Qty  int      `json:"qty"`
	Tags []string `json:"tags"`
}

func main() {
	ln, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		panic(err)
	}
	os.WriteFile(os.Args[1], []byte(ln.Addr().String()), 0o644)
	var n atomic.Int64
	http.HandleFunc("/", func(w http.ResponseWriter, r *http.Request) {
		k := n.Add(1)
		if r.URL.Path == "/json" {
			b, _ := json.Marshal(Item{ID: int(k), Name: "widget", Qty: 12, Tags: []string{"a", "bb"}})
			w.Header().Set("Content-Type", "application/json")
			w.Write(b)
			return
		}
		w.Header().Set("Content-Type", "text/plain")
		io.WriteString(w, "hello, world")
	})
	http.Serve(ln, nil)
}
GO
(cd "$tmp/gosrv" && go mod init gosrv >/dev/null 2>&1 && go build -o "$tmp/go_server" .)
"$EXE" build "$tmp/server.zyl" -o "$tmp/zyl_server" >/dev/null
pin=()
[ -z "${SERVER_CPUS:-}" ] || pin=(taskset -c "$SERVER_CPUS")
start() {
  rm -f "$tmp/addr.$1"
  if [ "$1" = zyl ]; then
    "${pin[@]}" "$tmp/zyl_server" "$tmp/addr.$1" & pids+=($!)
  else
    ZYL_OPT_OFF= "${pin[@]}" "$tmp/go_server" "$tmp/addr.$1" & pids+=($!)
  fi
  for _ in $(seq 200); do [ -s "$tmp/addr.$1" ] && break; sleep 0.05; done
}
start zyl
start go
# One pair of runs, interleaved: requests a second of each.
pair() {
  local t="$1" c="$2" path="$3" who out
  for who in zyl go; do
    on "${CLIENT_CPUS:-}" wrk -t"$t" -c"$c" -d"${SECS}s" "http://$(cat "$tmp/addr.$who")$path" 2>&1 |
      awk '/^Requests\/sec/ {r = $2} END {printf "%d ", r}'
  done
  echo
}
printf '%-14s %10s %10s %7s\n' "load" "zyl r/s" "go r/s" "zyl/go"
for line in "1 1 /" "4 4 /" "4 64 /" "1 1 /json" "4 4 /json" "4 64 /json"; do
  set -- $line
  bz=0 bg=0
  for _ in $(seq "$ROUNDS"); do
    read -r z g < <(quiet bash -c "$(declare -f on pair); tmp='$tmp' SECS='$SECS' CLIENT_CPUS='${CLIENT_CPUS:-}' pair $1 $2 $3")
    [ "${z:-0}" -gt "$bz" ] && bz=$z
    [ "${g:-0}" -gt "$bg" ] && bg=$g
  done
  printf '%-14s %10d %10d %7s\n' "-c$2 $3" "$bz" "$bg" "$(awk -v a="$bz" -v b="$bg" 'BEGIN{ if (b>0) printf "%.2f", a/b; else print "-" }')"
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
