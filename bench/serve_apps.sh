#!/usr/bin/env bash
# Five servers as users write them (bench/apps/), each beside its Go
# net/http twin: api (a JSON API, records behind a lock, a task per
# request), files (a static file server over a temporary folder), work
# (each request a task that counts primes and asks a second server of the
# same program over the client), notes (notes per user behind a lock, the
# user and the note's number in the path, a range in the query) and
# ranges (a file server with byte ranges: 206, 416), forms (sign-in over
# a form with a session cookie and redirects, a search over the query,
# uploads of several MB), proxy (a front server that fans requests out to
# a backend over the client, with time-outs, and passes others on) and
# stream (raw connections of net.listen answering in chunks as they are
# made: server-sent events, a million lines), tally (counters behind a
# lock with conditional reads: ETag, If-None-Match, 304) and blobs (named
# blobs of bytes behind a key, a body limit of 64 KiB: 413, 401, ETag) and
# links (short links from a form: 201 with Location, 302 to the link, 409
# for a code taken, JSON stats with escaped text).
# 1. Answers: the same requests to both (curl); status line, type,
#    length, Content-Range and body must match. APPS_ONLY="notes ranges"
#    runs those alone.
# 2. Connections (bench/apps/probe.py): kept for 300 requests, ended on
#    "Connection: close", HTTP/1.0 with and without keep-alive, 64
#    pipelined, a peer that ends its writes, a dripped request, a slow
#    reader. The lines must match Go's.
# 3. Load: wrk -t4 (-c1, -c50, -c200, and -c200 with Connection: close),
#    ab -k and ab -c100 (HTTP/1.0, a connection a request). Requests a
#    second, p50 and p99 of zyl and Go side by side, and zyl/Go.
# 4. A steady SECS-long run (wrk -c100) on each: resident size sampled
#    every second (it must flatten: the last third's median within 10% of
#    the middle third's), its peak, and descriptors and threads before and
#    after (the same when nothing is left behind).
# 5. The zyl client (bench/apps/client.zyl): 16 tasks of 200 rounds of
#    POST, GET, GET of a missing one and DELETE against each api server.
# QUIET_LOCK=FILE takes that lock (flock) around each timed run.
# Usage: bench/serve_apps.sh [ZYL_EXE] [SECS] [all|same|load|steady]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
SECS="${2:-30}"
PARTS="${3:-all}"
APPS="$ROOT/bench/apps"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
export ZYL_CACHE_DIR="$tmp/cache"
have() { command -v "$1" >/dev/null 2>&1; }
quiet() { if [ -n "${QUIET_LOCK:-}" ]; then flock "$QUIET_LOCK" "$@"; else "$@"; fi; }

apps="${APPS_ONLY:-api files work notes ranges forms proxy stream tally blobs links}"
# Uploads for forms and proxy: 5 MB of bytes, 3.5 MB of lines.
head -c 5000000 /dev/urandom >"$tmp/up.bin"
seq -f 'line %g' 300000 >"$tmp/up.txt"
for a in $apps client; do
  "$EXE" build "$APPS/$a.zyl" -o "$tmp/$a" >/dev/null
done
for a in $apps; do
  mkdir -p "$tmp/go$a"
  cp "$APPS/$a.go" "$tmp/go$a/main.go"
  (cd "$tmp/go$a" && go mod init "go$a" >/dev/null 2>&1 && go build -o "$tmp/${a}_go" .)
done

# start NAME: runs the server, its address in $tmp/NAME.addr, pid in $pid.
start() {
  rm -f "$tmp/$1.addr"
  "$tmp/$1" "$tmp/$1.addr" >"$tmp/$1.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  for _ in $(seq 200); do [ -s "$tmp/$1.addr" ] && break; sleep 0.05; done
  addr="$(cat "$tmp/$1.addr")"
}
stop() { kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }
fds() { ls "/proc/$1/fd" | wc -l; }
threads() { ls "/proc/$1/task" | wc -l; }

# Each app's requests (METHOD PATH [BODY]) for part 1, probe paths and load routes.
api_reqs=('GET /items' 'POST /items {"name":"pen","qty":3}' 'POST /items {"name":"ink"}'
  'POST /items nope' 'POST /items {"name":"cap","qty":2}' 'GET /items' 'GET /items/1'
  'GET /items/x' 'GET /items/9' 'DELETE /items/1' 'DELETE /items/1' 'GET /items'
  'PUT /items' 'PUT /items/2' 'GET /zz')
files_reqs=('GET /' 'GET /index.html' 'GET /notes.txt' 'GET /data.json' 'GET /blob.bin'
  'GET /nope' 'GET /../etc/passwd' 'GET /a/../index.html' 'POST /index.html x' 'HEAD /notes.txt')
work_reqs=('GET /quick' 'GET /work' 'GET /work?n=10' 'GET /work?n=50000' 'GET /work?n=x'
  'GET /work?n=1000000' 'GET /zz')
# A request "H:NAME: VALUE" in place of a body sends that header.
notes_reqs=('POST /users/ann/notes first' 'POST /users/ann/notes second' 'GET /users/ann/notes'
  'GET /users/ann/notes/2' 'GET /users/ann/notes/9' 'GET /users/ann/notes?from=2&limit=1'
  'DELETE /users/ann/notes/1' 'GET /users/ann/notes' 'GET /users/ann/notes/1' 'GET /users/b%20c/notes'
  'PUT /users/ann/notes x' 'GET /users//notes' 'GET /users/ann/notes/abc' 'GET /stats')
# A request "A:ARGS" passes ARGS (split at |, UP the upload) to curl.
forms_reqs=('GET /login' 'POST /login user=ann&pass=wrong' 'POST /login user=ann'
  'POST /login user=ann+lee%21&pass=secret' 'GET /me H:Cookie: sid=t1' 'GET /me'
  'GET /me H:Cookie: sid=nope' 'POST /upload A:-b|sid=t1|--data-binary|@UP'
  'POST /upload A:-b|sid=t1|--data-binary|@UPTXT' 'POST /upload A:-b|sid=t1|-H|Transfer-Encoding: chunked|--data-binary|@UPTXT'
  'GET /me H:Cookie: sid=t1' 'GET /search?q=Hello+World%20again&page=2' 'GET /search?q=a%2Bb&page=x'
  'GET /search?q=caf%C3%A9' 'GET /search' 'GET /search?page=&q=' 'POST /search x'
  'POST /logout x' 'GET /nope' 'PUT /me x')
proxy_reqs=('GET /fan?ids=1,2,3' 'GET /fan?ids=7' 'GET /fan?ids=1,x' "GET /fan?ids=$(seq -s, 1 16)"
  "GET /fan?ids=$(seq -s, 1 17)" 'GET /fan' 'GET /slow?ms=10' 'GET /slow?ms=1000' 'GET /slow?ms=20'
  'GET /slow?ms=y' 'GET /p/item/5' 'GET /p/nothing' 'POST /p/echo a=1'
  'PUT /p/echo A:--data-binary|@UP|-H|Content-Type: application/x-thing' 'DELETE /p/echo' 'GET /p/big' 'GET /zz')
stream_reqs=('GET /events' 'GET /events?n=3&ms=50' 'GET /events?n=1001' 'GET /events?n=x' 'GET /lines'
  'GET /lines?n=1' 'GET /lines?n=1500' 'GET /lines?n=200000' 'GET /lines?n=100000 A:--limit-rate|200k'
  'GET /nope' 'POST /nope x')
ranges_reqs=('GET /f/a.txt' 'GET /f/a.txt H:Range:bytes=0-4' 'GET /f/a.txt H:Range:bytes=6-'
  'GET /f/a.txt H:Range:bytes=-3' 'GET /f/a.txt H:Range:bytes=50-' 'GET /f/a.txt H:Range:bytes=-0'
  'GET /f/a.txt H:Range:bytes=3-1' 'GET /f/a.txt H:Range:bytes=0-1,3-4' 'GET /f/big.bin'
  'GET /f/big.bin H:Range:bytes=1000-200000' 'GET /f/empty.txt H:Range:bytes=0-' 'GET /f/d.json'
  'GET /f/missing' 'GET /nope' 'HEAD /f/big.bin' 'POST /f/a.txt x')
tally_reqs=('GET /c/a' 'POST /c/a x' 'POST /c/a?by=41 x' 'POST /c/b?by=-3 x' 'POST /c/b?by=x x'
  'POST /c/b?by=2&by=5 x' 'GET /c/a' 'GET /c/a H:If-None-Match: "v42"' 'GET /c/a H:If-None-Match: "v1", W/"v42"'
  'GET /c/a H:If-None-Match: *' 'HEAD /c/a' 'GET /all' 'GET /all H:If-None-Match: "c5"' 'PUT /c/a x'
  'DELETE /c/b' 'DELETE /c/b' 'GET /c/' 'GET /c/a/b' 'GET /nope' 'POST /c/caf%C3%A9?by=2 x' 'GET /all')
blobs_reqs=('GET /b' 'PUT /b/one A:-H|X-Key: secret|-H|Content-Type: image/png|--data-binary|hello'
  'PUT /b/one A:-H|X-Key: secret|--data-binary|hello again' 'PUT /b/two A:-H|X-Key: secret|--data-binary|@/dev/null'
  'PUT /b/three A:--data-binary|nope' 'GET /b/one' 'GET /b/one H:If-None-Match: "3908c567feda72bc"' 'HEAD /b/one'
  'GET /b/two' 'GET /b/nope' 'GET /b' 'DELETE /b/two' 'DELETE /b/two A:-H|X-Key: secret'
  'DELETE /b/two A:-H|X-Key: secret' 'POST /b/one x' 'POST /b x' 'GET /b/' 'GET /zz'
  'PUT /b/big A:-H|X-Key: secret|--data-binary|@UP' 'GET /b')
links_reqs=('GET /links' 'POST /links url=http://example.com/a' 'POST /links url=https://example.com/b%3Fq%3D1%26r%3D2&code=bee'
  'POST /links url=ftp://x' 'POST /links code=x' 'POST /links url=http://y&code=Bad' 'POST /links url=http://y&code='
  'POST /links url=http://z&code=bee' 'POST /links url=http://z/%22quoted%22%5C+tab%09end&code=q-1'
  'POST /links url=http://first&url=http://second&code=twice' 'GET /s/k1' 'GET /s/k1' 'GET /s/bee' 'GET /s/nope'
  'GET /stats/k1' 'GET /stats/q-1' 'GET /stats/nope' 'GET /links' 'DELETE /s/bee' 'DELETE /s/bee' 'PUT /s/k1 x'
  'POST /stats/k1 x' 'PUT /links x' 'GET /s/caf%C3%A9' 'GET /zz' 'POST /links url=http://c&code=k2' 'POST /links url=http://d' 'GET /links')
api_probe=/items/2,/items,/items/9,/zz,/items
files_probe=/index.html,/data.json,/nope,/notes.txt,/blob.bin
work_probe=/quick,/work?n=100,/zz,/work?n=5000
notes_probe=/stats,/users/ann/notes,/zz,/users/ann/notes/9
ranges_probe=/f/a.txt,/f/d.json,/f/missing,/f/big.bin
forms_probe=/login,/search?q=hi,/me,/nope,/login
proxy_probe=/fan?ids=1,/p/item/2,/zz,/p/big
stream_probe=/lines?n=10,/events,/nope,/lines?n=100000
tally_probe=/all,/c/a,/nope,/all
blobs_probe=/b,/b/one,/nope,/b
links_probe=/links,/stats/k1,/nope,/s/k1
api_load=(/items/2 /items)
files_load=(/index.html /notes.txt /blob.bin)
work_load=(/quick "/work?n=1000")
notes_load=(/stats /users/ann/notes/2)
ranges_load=(/f/a.txt /f/big.bin)
forms_load=("/search?q=Hello+World&page=2" /login)
proxy_load=("/fan?ids=1,2,3,4" /p/item/5)
stream_load=("/events?n=20" "/lines?n=10000")
tally_load=(/c/a /all)
blobs_load=(/b/one /b)
links_load=(/s/k1 /stats/k1)

# answers ADDR REQ...: a line per request.
answers() {
  local a="$1" m p d
  shift
  for r in "$@"; do
    read -r m p d <<<"$r"
    if [ "$m" = HEAD ]; then
      curl -m 10 -s -I -o /dev/null -D "$tmp/h" "http://$a$p"
      : >"$tmp/b"
    elif [ "${d#A:}" != "$d" ]; then
      local IFS='|'
      # shellcheck disable=SC2206
      local more=(${d#A:})
      unset IFS
      more=("${more[@]/#@UPTXT/@$tmp/up.txt}")
      more=("${more[@]/#@UP/@$tmp/up.bin}")
      curl -m 20 --path-as-is -s -o "$tmp/b" -D "$tmp/h" -X "$m" "${more[@]}" "http://$a$p"
    elif [ "${d#H:}" != "$d" ]; then
      curl -m 10 --path-as-is -s -o "$tmp/b" -D "$tmp/h" -X "$m" -H "${d#H:}" "http://$a$p"
    elif [ -n "$d" ]; then
      curl -m 10 --path-as-is -s -o "$tmp/b" -D "$tmp/h" -X "$m" --data-binary "$d" "http://$a$p"
    else
      curl -m 10 --path-as-is -s -o "$tmp/b" -D "$tmp/h" -X "$m" "http://$a$p"
    fi
    # The last head: a 100 Continue may come first.
    echo "$m $p: $(grep '^HTTP' "$tmp/h" | tail -1 | tr -d '\r') $(grep -i '^content-type' "$tmp/h" | tr -d '\r') $(grep -i '^content-length' "$tmp/h" | tr -d '\r') $(grep -i '^content-range' "$tmp/h" | tr -d '\r') $(grep -i '^\(location\|set-cookie\)' "$tmp/h" | tr -d '\r' | tr '\n' ' ')$(md5sum <"$tmp/b" | cut -c1-8)"
  done
}

# wrkline ARGS...: "RATE/s p50 P p99 P" of a wrk run.
wrkline() {
  # wrk wants a connection a thread at least.
  local t=4
  [ "$1" = -c1 ] && t=1
  quiet wrk -t$t -d"${LOAD_SECS:-5}s" --latency "$@" >"$tmp/wrk" 2>&1 || true
  awk '/Requests\/sec/ { r = $2 } / 50%/ { p50 = $2 } / 99%/ { p99 = $2 }
       /Non-2xx|Socket errors/ { e = e " [" $0 "]" }
       END { printf "%8.0f/s p50 %7s p99 %7s%s", r, p50, p99, e }' "$tmp/wrk"
}
abline() {
  quiet ab -q "$@" >"$tmp/ab" 2>&1 || true
  awk '/Requests per second/ { r = $4 } /^  50%/ { p50 = $2 } /^  99%/ { p99 = $2 }
       /^Failed requests/ && $3 != 0 { e = e " [failed " $3 "]" }
       /^Non-2xx/ { e = e " [non-2xx " $3 "]" }
       END { printf "%8.0f/s p50 %5sms p99 %5sms%s", r, p50, p99, e }' "$tmp/ab"
}
rate() { awk '{ print $1 + 0 }' <<<"$1"; }

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) processors"
for app in $apps; do
  if [ "$PARTS" = all ] || [ "$PARTS" = same ]; then
    echo "== $app: answers and connections"
    eval "reqs=(\"\${${app}_reqs[@]}\")"
    eval "probe=\$${app}_probe"
    for side in "$app" "${app}_go"; do
      start "$side"
      answers "$addr" "${reqs[@]}" >"$tmp/$side.same"
      for m in kept pipe half slow; do
        timeout 60 python3 "$APPS/probe.py" "$addr" "$m" "$probe" 2>&1 || echo "$m: the probe failed"
      done >"$tmp/$side.probe"
      stop "$pid"
    done
    # Go says nothing of the connection on an HTTP/1.0 answer it closes.
    sed -i 's/^1.0: \([0-9]*\) close /1.0: \1 - /' "$tmp/$app.probe"
    # Go names 416 as the older registry did.
    sed -i 's/ 416 Requested Range Not Satisfiable / 416 Range Not Satisfiable /' "$tmp/${app}_go.same"
    sed -i 's/ 413 Request Entity Too Large / 413 Content Too Large /' "$tmp/${app}_go.same"
    if diff "$tmp/$app.same" "$tmp/${app}_go.same" >"$tmp/d"; then
      echo "  ${#reqs[@]} answers the same"
    else
      sed 's/^/  /' "$tmp/d"
    fi
    if diff "$tmp/$app.probe" "$tmp/${app}_go.probe" >"$tmp/d"; then
      sed 's/^/  /' "$tmp/$app.probe"
    else
      echo "  connections differ (< zyl, > Go):"
      sed 's/^/  /' "$tmp/d"
    fi
  fi
  if { [ "$PARTS" = all ] || [ "$PARTS" = load ]; } && have wrk && have ab; then
    echo "== $app: load (zyl | Go | zyl/Go)"
    eval "routes=(\"\${${app}_load[@]}\")"
    start "$app"
    za="$addr" zp="$pid"
    start "${app}_go"
    ga="$addr" gp="$pid"
    # The api's records for its GETs.
    for a in "$za" "$ga"; do
      for n in 1 2 3; do curl -s -d "{\"name\":\"n$n\",\"qty\":$n}" "http://$a/items" >/dev/null; done
      # Tally's and blobs' for theirs.
      for n in a b c; do curl -s -d x "http://$a/c/$n?by=3" >/dev/null; done
      curl -s -X PUT -H 'X-Key: secret' --data-binary hello "http://$a/b/one" >/dev/null
      curl -s -d url=http://example.com/load "http://$a/links" >/dev/null
    done
    for r in "${routes[@]}"; do
      for how in c1 c50 c200 close ab-k ab; do
        case "$how" in
          c1) z="$(wrkline -c1 "http://$za$r")" g="$(wrkline -c1 "http://$ga$r")" ;;
          c50) z="$(wrkline -c50 "http://$za$r")" g="$(wrkline -c50 "http://$ga$r")" ;;
          c200) z="$(wrkline -c200 "http://$za$r")" g="$(wrkline -c200 "http://$ga$r")" ;;
          close)
            z="$(wrkline -c200 -H 'Connection: close' "http://$za$r")"
            g="$(wrkline -c200 -H 'Connection: close' "http://$ga$r")" ;;
          ab-k) z="$(abline -k -c100 -n 50000 "http://$za$r")" g="$(abline -k -c100 -n 50000 "http://$ga$r")" ;;
          ab) z="$(abline -c100 -n 20000 "http://$za$r")" g="$(abline -c100 -n 20000 "http://$ga$r")" ;;
        esac
        printf '  %-14s %-6s %s | %s | %s\n' "$r" "$how" "$z" "$g" \
          "$(awk -v a="$(rate "$z")" -v b="$(rate "$g")" 'BEGIN { if (b > 0) printf "%.2f", a / b }')"
      done
    done
    echo "  peak resident: zyl $(grep VmHWM "/proc/$zp/status" | awk '{print $2}') kB, Go $(grep VmHWM "/proc/$gp/status" | awk '{print $2}') kB"
    stop "$zp"
    stop "$gp"
  fi
  if [ "$PARTS" = all ] || [ "$PARTS" = steady ]; then
    echo "== $app: $SECS s at wrk -c100 (resident kB every second)"
    eval "routes=(\"\${${app}_load[@]}\")"
    for side in "$app" "${app}_go"; do
      start "$side"
      [ "$app" = api ] && curl -s -d '{"name":"n","qty":1}' "http://$addr/items" >/dev/null
      f0="$(fds "$pid")" t0="$(threads "$pid")"
      # A short run first, so that descriptors and threads made once (the
      # pool, a client's kept connections) are there before the count.
      wrk -t2 -c100 -d1s "http://$addr${routes[-1]}" >/dev/null 2>&1 || true
      sleep 1
      f1="$(fds "$pid")" t1="$(threads "$pid")"
      wrk -t4 -c100 -d"${SECS}s" "http://$addr${routes[-1]}" >"$tmp/wrk" 2>&1 &
      w=$!
      samples=()
      for _ in $(seq "$SECS"); do
        sleep 1
        samples+=("$(awk '/VmRSS/ { print $2 }' "/proc/$pid/status")")
      done
      wait "$w" || true
      sleep 1
      f2="$(fds "$pid")" t2="$(threads "$pid")"
      third=$((SECS / 3))
      # Medians: 1 MiB answers in flight make single samples jump.
      mid="$(printf '%s\n' "${samples[@]:third:third}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')"
      last="$(printf '%s\n' "${samples[@]:$((2 * third))}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')"
      verdict=flat
      [ "$last" -gt $((mid + mid / 10)) ] && verdict=GROWS
      printf '  %-9s %s/s; resident %s; median of the middle third %s, of the last %s: %s; peak %s kB\n' "$side" \
        "$(awk '/Requests\/sec/ { printf "%.0f", $2 }' "$tmp/wrk")" "$(echo "${samples[@]}" | awk '{ for (i = 1; i <= NF; i += int(NF / 10) + 1) printf "%s ", $i }')" \
        "$mid" "$last" "$verdict" "$(awk '/VmHWM/ { print $2 }' "/proc/$pid/status")"
      printf '  %-9s descriptors %s, %s after a first run, %s after; threads %s, %s, %s\n' "" "$f0" "$f1" "$f2" "$t0" "$t1" "$t2"
      if [ "$app" = api ]; then
        printf '  %-9s zyl client: %s; descriptors after %s\n' "" "$("$tmp/client" "$addr" 16 200)" "$(fds "$pid")"
      fi
      stop "$pid"
    done
  fi
done
