#!/usr/bin/env bash
# A zyl server (accept on the main thread, a task per request in a
# TaskGroup) beside its Go net/http twin: "/" answers a 12-byte text,
# "/big" 64 KiB. Kept connections (wrk) and one request a connection
# (ab, HTTP/1.0 without keep-alive), at 1, 16 and 256 connections, SECS
# seconds a run, the two servers in turn, the best of ROUNDS; under
# ZYL_THREADS=1 (Go: GOMAXPROCS=1) and the default pool. Each line gives
# requests a second, zyl/Go, and each server's peak resident size so far
# (VmHWM, KiB). Then "leak": 200,000 requests (a connection each, 16 at a
# time) to a fresh pair, the resident size after 20,000 and after 200,000:
# a task per request that left anything behind would grow the second.
# QUIET_LOCK=FILE takes that lock (flock) around each timed pair (a pair
# of runs stays well under two minutes). ZYL_OPT_OFF, when set, reaches the
# zyl server alone. BASE_OFF=WORDS adds a third server, the zyl one built
# with those words off, run in turn with the other two (its columns
# "base"): the figures of a change side by side under the same load.
# PARTS: any of "keep close leak" (default all three); POOLS: any of
# "1 default".
# Usage: bench/serve_twin.sh [ZYL_EXE] [SECS] [ROUNDS]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
SECS="${2:-3}"
ROUNDS="${3:-2}"
PARTS="${PARTS:-keep close leak}"
POOLS="${POOLS:-1 default}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
for t in wrk ab go; do command -v $t >/dev/null || { echo "needs wrk, ab and go"; exit 1; }; done
tmp="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
export ZYL_CACHE_DIR="$tmp/cache"
quiet() { if [ -n "${QUIET_LOCK:-}" ]; then flock "$QUIET_LOCK" "$@"; else "$@"; fi; }

cat >"$tmp/server.zyl" <<'ZYL'
fn answer(x net.Exchange, big str)
    mut body := "hello, world"
    if x.request.path == "/big"
        body = big
    x.respond(net.Response(status: 200, headers: {"Content-Type": "text/plain"}, body: body, all_headers: {})) else
        return

fn main() ! net.NetError | fs.IoError
    big := "x".repeat(65536)
    s := net.serve("127.0.0.1:0")?
    fs.write_text(env.args()[0], s.addr())?
    mut g := TaskGroup()
    while true
        x := s.accept()?
        g.add(spawn answer(x, big))
ZYL
mkdir -p "$tmp/gosrv"
cat >"$tmp/gosrv/main.go" <<'GO'
package main

import (
	"io"
	"net"
	"net/http"
	"os"
	"strconv"
	"strings"
)

func main() {
	big := strings.Repeat("x", 65536)
	bigLen := strconv.Itoa(len(big))
	ln, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		panic(err)
	}
	os.WriteFile(os.Args[1], []byte(ln.Addr().String()), 0o644)
	http.HandleFunc("/", func(w http.ResponseWriter, r *http.Request) {
		w.Header().Set("Content-Type", "text/plain")
		if r.URL.Path == "/big" {
			// With its length, as the zyl server sends it: else net/http
			// chunks an answer past its buffer.
			w.Header().Set("Content-Length", bigLen)
			io.WriteString(w, big)
			return
		}
		io.WriteString(w, "hello, world")
	})
	http.Serve(ln, nil)
}
GO
(cd "$tmp/gosrv" && go mod init gosrv >/dev/null 2>&1 && go build -o "$tmp/go_server" .)
"$EXE" build "$tmp/server.zyl" -o "$tmp/zyl_server" >/dev/null
whos="zyl go"
if [ -n "${BASE_OFF:-}" ]; then
  ZYL_OPT_OFF="$BASE_OFF" "$EXE" build "$tmp/server.zyl" -o "$tmp/base_server" >/dev/null
  whos="zyl base go"
fi

# start WHO POOL: a fresh server; its pid in $tmp/pid.WHO.
start() {
  local who="$1" pool="$2"
  rm -f "$tmp/addr.$who"
  if [ "$who" != go ]; then
    if [ "$pool" = 1 ]; then ZYL_THREADS=1 "$tmp/${who}_server" "$tmp/addr.$who" & else "$tmp/${who}_server" "$tmp/addr.$who" & fi
  else
    if [ "$pool" = 1 ]; then GOMAXPROCS=1 ZYL_OPT_OFF= "$tmp/go_server" "$tmp/addr.$who" & else ZYL_OPT_OFF= "$tmp/go_server" "$tmp/addr.$who" & fi
  fi
  echo $! >"$tmp/pid.$who"
  pids+=($!)
  for _ in $(seq 200); do [ -s "$tmp/addr.$who" ] && break; sleep 0.05; done
}
stop() { kill "$(cat "$tmp/pid.$1")" 2>/dev/null || true; wait "$(cat "$tmp/pid.$1")" 2>/dev/null || true; }
status() { awk -v k="$2:" '$1 == k {print $2}' "/proc/$(cat "$tmp/pid.$1")/status"; }
# load WHO MODE C PATH: requests a second of one run.
load() {
  local url="http://$(cat "$tmp/addr.$1")$4"
  if [ "$2" = keep ]; then
    local t=1; [ "$3" -ge 4 ] && t=4
    wrk -t"$t" -c"$3" -d"${SECS}s" "$url" 2>&1 | awk '/^Requests\/sec/ {r = $2} END {printf "%d\n", r}'
  else
    timeout $((SECS * 4 + 30)) ab -q -r -t "$SECS" -n 10000000 -c "$3" "$url" 2>&1 | awk '/^Requests per second/ {r = $4} END {printf "%d\n", r}'
  fi
}
export -f load
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{ if (b > 0) printf "%.2f", a / b; else print "-" }'; }

for pool in $POOLS; do
  for mode in keep close; do
    case " $PARTS " in *" $mode "*) ;; *) continue ;; esac
    for who in $whos; do start "$who" "$pool"; done
    echo "== pool $pool, $mode ($([ $mode = keep ] && echo wrk || echo 'ab, a connection a request'))"
    if [ -n "${BASE_OFF:-}" ]; then
      printf '%-12s %9s %9s %9s %7s %7s %9s %9s %9s\n' "load" "zyl r/s" "base r/s" "go r/s" "zyl/go" "base/go" "zyl KiB" "base KiB" "go KiB"
    else
      printf '%-12s %9s %9s %7s %10s %10s\n' "load" "zyl r/s" "go r/s" "zyl/go" "zyl KiB" "go KiB"
    fi
    for path in / /big; do
      for c in 1 16 256; do
        declare -A best=()
        for who in $whos; do best[$who]=0; done
        for _ in $(seq "$ROUNDS"); do
          read -r -a got < <(quiet bash -c "tmp='$tmp' SECS='$SECS'; for w in $whos; do echo -n \"\$(load \$w $mode $c $path) \"; done; echo")
          i=0
          for who in $whos; do
            [ "${got[$i]:-0}" -gt "${best[$who]}" ] && best[$who]=${got[$i]}
            i=$((i + 1))
          done
        done
        if [ -n "${BASE_OFF:-}" ]; then
          printf '%-12s %9d %9d %9d %7s %7s %9s %9s %9s\n' "-c$c $path" "${best[zyl]}" "${best[base]}" "${best[go]}" \
            "$(ratio "${best[zyl]}" "${best[go]}")" "$(ratio "${best[base]}" "${best[go]}")" \
            "$(status zyl VmHWM)" "$(status base VmHWM)" "$(status go VmHWM)"
        else
          printf '%-12s %9d %9d %7s %10s %10s\n' "-c$c $path" "${best[zyl]}" "${best[go]}" "$(ratio "${best[zyl]}" "${best[go]}")" "$(status zyl VmHWM)" "$(status go VmHWM)"
        fi
      done
    done
    for who in $whos; do stop "$who"; done
  done
  case " $PARTS " in *" leak "*) ;; *) continue ;; esac
  echo "== pool $pool, leak: resident KiB after 20,000 and 200,000 requests (ab -c16, a connection each)"
  for who in $whos; do
    start "$who" "$pool"
    url="http://$(cat "$tmp/addr.$who")/"
    ab -q -r -n 20000 -c 16 "$url" >/dev/null 2>&1 || true
    a="$(status "$who" VmRSS)"
    ab -q -r -n 180000 -c 16 "$url" >/dev/null 2>&1 || true
    b="$(status "$who" VmRSS)"
    printf '%-4s %8s %8s   x%s   peak %s\n' "$who" "$a" "$b" "$(ratio "$b" "$a")" "$(status "$who" VmHWM)"
    stop "$who"
  done
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
