#!/usr/bin/env bash
# Memory of a server and a client over many connections: a zyl server
# answers 1,000, 20,000 and then 100,000 requests, each on a new connection
# made by a zyl client; each prints its peak resident size (VmHWM) when
# done. The server's heap grows to the collector's pacing size (a few MiB
# over about 1 MiB live) within the first few thousand requests and stays
# there (ZYL_GC_TRACE=1 shows it); a closed connection gives back what it
# held, so the peaks after 100,000 must be within 10% of those after 20,000.
# Usage: bench/serve_leak.sh [ZYL_EXE]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export ZYL_CACHE_DIR="$tmp/cache"

cat >"$tmp/server.zyl" <<'ZYL'
fn peak() str ! fs.IoError
    for line in fs.read_text("/proc/self/status")?.split("\n")
        if line.starts_with("VmHWM:")
            return line.replace("VmHWM:", "").trim()
    "?"

fn main() ! net.NetError | fs.IoError
    args := env.args()
    n := args[0].to_int() else 0
    s := net.serve("127.0.0.1:0")?
    fs.write_text(args[1], s.addr())?
    for _ in 0..n
        x := s.accept()?
        x.respond(net.Response(status: 200, headers: {}, body: "ok", all_headers: {}))?
    print(peak()?)
ZYL
cat >"$tmp/client.zyl" <<'ZYL'
fn peak() str ! fs.IoError
    for line in fs.read_text("/proc/self/status")?.split("\n")
        if line.starts_with("VmHWM:")
            return line.replace("VmHWM:", "").trim()
    "?"

fn main() ! net.NetError | fs.IoError
    args := env.args()
    n := args[0].to_int() else 0
    url := "http://{fs.read_text(args[1])?}/"
    mut ok := 0
    for _ in 0..n
        r := net.get(url)?
        if r.body == "ok"
            ok += 1
    print("{peak()?} ({ok} answers)")
ZYL
"$EXE" build "$tmp/server.zyl" -o "$tmp/server" >/dev/null
# Without kept connections the client makes a new one for each request.
ZYL_OPT_OFF=httpkeep "$EXE" build "$tmp/client.zyl" -o "$tmp/client" >/dev/null

for n in 1000 20000 100000; do
  rm -f "$tmp/addr"
  "$tmp/server" "$n" "$tmp/addr" >"$tmp/server.out" &
  pid=$!
  for _ in $(seq 200); do [ -s "$tmp/addr" ] && break; sleep 0.05; done
  client="$("$tmp/client" "$n" "$tmp/addr")"
  wait "$pid"
  printf '%6d requests   server peak %10s   client peak %s\n' "$n" "$(cat "$tmp/server.out")" "$client"
done
