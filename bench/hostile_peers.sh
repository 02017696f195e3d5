#!/usr/bin/env bash
# What hostile peers cost a zyl server and client, one figure each:
#  - unread: a peer asks for a 24 MB answer and never reads it; the
#    milliseconds that 5 other peers then take to get their answers from
#    a one-loop server with a 3 s time-out;
#  - unanswered: 50 peers whose requests a failing handler never answers;
#    how many got an answer (500) within 8 s, and the program's open
#    descriptors half a second later;
#  - chunked: the client's peak resident size (VmHWM) for a 256 MB answer
#    that comes in 4 KB chunks;
#  - expect: the milliseconds a client that sends `Expect: 100-continue`
#    waits for a word from the server before its body (it gives up at 3 s);
#  - crowded: the milliseconds a page takes behind 80 silent connections
#    to a server with a limit of 64 descriptors and a 20 s time-out (the
#    client gives up at 5 s);
#  - exit: the bytes of a 24 MB answer that a peer reading late gets from
#    a program that answered and ended without a shutdown;
#  - tasks: like unread, for a server whose accept loop hands exchanges to
#    2 tasks, behind 2 peers that stop reading their 24 MB answers;
#  - drip: the milliseconds `net.request` (1 s time-out) takes against a
#    server that sends its answer's head a byte every 50 ms (3 s in all);
#  - slowread: 20 peers that each take 64 KB of a 24 MB answer a second
#    (enough to pass every 2 s idle time-out) from a server with a minimum
#    rate of 100 KB a second: how many still hold a connection 6 s later,
#    and the milliseconds a page then takes.
# Usage: bench/hostile_peers.sh [ZYL_EXE]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export ZYL_CACHE_DIR="$tmp/cache"

cat >"$tmp/unread.zyl" <<'ZYL'
fn serve(s net.Server, big str)
    while true
        x := s.accept() else return
        mut body := "quick"
        if x.request.path == "/big"
            body = big
        x.respond(net.Response(status: 200, headers: {}, body: body, all_headers: {})) else continue

fn main() ! net.NetError | Trapped
    s := net.serve("127.0.0.1:0")?
    s.set_timeout(3000)?
    port := s.addr().split(":")[1].to_int() else 0
    t := spawn serve(s, "b".repeat(24000000))
    a := net.connect("127.0.0.1", port)?
    a.write("GET /big HTTP/1.1\r\n\r\n")?
    _ := a.read_line()?
    t0 := time.now_ms()
    for _ in 0..5
        _ := net.get("http://127.0.0.1:{port}/q")?
    print("unread: 5 other peers answered in {time.now_ms() - t0} ms")
    s.shutdown()
    t.wait()?
ZYL

cat >"$tmp/unanswered.zyl" <<'ZYL'
fn handle(x net.Exchange) ! net.NetError
    return net.NetError(url: x.request.path, kind: net.NetKind.Other, message: "no answer")

fn serve(s net.Server)
    while true
        x := s.accept() else return
        handle(x) else continue

fn ask(port int, i int) int
    mut o := net.options()
    o.timeout_ms = 8000
    r := net.request("GET", "http://127.0.0.1:{port}/{i}", o) else return 0
    r.status

fn fds() int
    names := fs.list_dir("/proc/self/fd") else return -1
    names.len()

fn main() ! net.NetError | Trapped
    s := net.serve("127.0.0.1:0")?
    port := s.addr().split(":")[1].to_int() else 0
    t := spawn serve(s)
    mut g := TaskGroup[int]()
    for i in 0..50
        g.add(spawn ask(port, i))
    rs := g.wait_all()?
    # A refused connection drains up to 200 ms before it closes.
    time.sleep_ms(500)
    mut answered := 0
    for r in rs
        if r == 500
            answered += 1
    print("unanswered: {answered} of 50 peers answered 500, {fds()} descriptors open")
    s.shutdown()
    t.wait()?
ZYL

cat >"$tmp/chunked.zyl" <<'ZYL'
fn peak() str
    for line in (fs.read_text("/proc/self/status") else "").split("\n")
        if line.starts_with("VmHWM:")
            return line.replace("VmHWM:", "").trim()
    "?"

fn serve(l net.Listener) ! net.NetError
    c := l.accept()?
    while (c.read_line()? else "") != ""
        continue
    c.write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n")?
    data := "c".repeat(4096)
    chunk := "1000\r\n{data}\r\n"
    for _ in 0..65536
        c.write(chunk)?
    c.write("0\r\n\r\n")?
    c.close()

fn main() ! net.NetError | Trapped
    l := net.listen("127.0.0.1:0")?
    port := l.addr().split(":")[1].to_int() else 0
    t := spawn serve(l)
    r := net.get("http://127.0.0.1:{port}/")?
    print("chunked: a {r.body.len()}-byte answer, client peak {peak()}")
    t.wait()?
ZYL

cat >"$tmp/expect.zyl" <<'ZYL'
fn serve(s net.Server)
    while true
        x := s.accept() else return
        x.respond(net.Response(status: 200, headers: {}, body: "ok", all_headers: {})) else continue

fn main() ! net.NetError | Trapped
    s := net.serve("127.0.0.1:0")?
    t := spawn serve(s)
    c := net.connect("127.0.0.1", s.addr().split(":")[1].to_int() else 0)?
    c.set_timeout(3000)?
    t0 := time.now_ms()
    c.write("POST / HTTP/1.1\r\nContent-Length: 5\r\nExpect: 100-continue\r\n\r\n")?
    _ := c.read_line() else none
    print("expect: the client waited {time.now_ms() - t0} ms before its body")
    s.shutdown()
    t.wait()?
ZYL

cat >"$tmp/tasks.zyl" <<'ZYL'
fn worker(q Channel[net.Exchange], big str) int
    while true
        x := q.recv() else return 0
        mut body := "quick"
        if x.request.path == "/big"
            body = big
        x.respond(net.Response(status: 200, headers: {}, body: body, all_headers: {})) else continue
    0

fn serve(s net.Server, q Channel[net.Exchange])
    while true
        x := s.accept() else break
        q.send(x)
    q.close()

fn main() ! net.NetError | Trapped
    s := net.serve("127.0.0.1:0")?
    s.set_timeout(3000)?
    port := s.addr().split(":")[1].to_int() else 0
    big := "b".repeat(24000000)
    q := Channel[net.Exchange](8)
    mut g := TaskGroup[int]()
    for _ in 0..2
        g.add(spawn worker(q, big))
    t := spawn serve(s, q)
    mut held := List[net.Conn]()
    for _ in 0..2
        a := net.connect("127.0.0.1", port)?
        a.write("GET /big HTTP/1.1\r\n\r\n")?
        _ := a.read_line()?
        held.push(a)
    t0 := time.now_ms()
    for _ in 0..5
        _ := net.get("http://127.0.0.1:{port}/q")?
    print("tasks: 5 other peers answered in {time.now_ms() - t0} ms")
    s.shutdown()
    t.wait()?
    _ := g.wait_all()?
ZYL

cat >"$tmp/drip.zyl" <<'ZYL'
fn serve(l net.Listener) ! net.NetError
    c := l.accept()?
    while (c.read_line()? else "") != ""
        continue
    for ch in "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nX-Pad: {"p".repeat(20)}\r\n\r\nok".chars()
        c.write(ch.to_str())?
        time.sleep_ms(50)
    c.close()

fn main() ! net.NetError | Trapped
    l := net.listen("127.0.0.1:0")?
    port := l.addr().split(":")[1].to_int() else 0
    t := spawn serve(l)
    mut o := net.options()
    o.timeout_ms = 1000
    t0 := time.now_ms()
    r := net.request("GET", "http://127.0.0.1:{port}/", o) else e
        net.Response(status: 0, headers: {}, body: "", all_headers: {})
    print("drip: the request ended after {time.now_ms() - t0} ms with status {r.status}")
    t.wait() else e
        return
ZYL

cat >"$tmp/slowread.zyl" <<'ZYL'
fn serve(s net.Server, big str)
    while true
        x := s.accept() else return
        mut body := "quick"
        if x.request.path == "/big"
            body = big
        x.respond(net.Response(status: 200, headers: {}, body: body, all_headers: {})) else continue

fn slow(port int) int
    c := net.connect("127.0.0.1", port) else return 0
    c.write("GET /big HTTP/1.1\r\n\r\n") else return 0
    mut got := 0
    for _ in 0..8
        b := c.read_bytes(65536) else return got
        got += b.len()
        time.sleep_ms(1000)
    got

fn fds() int
    names := fs.list_dir("/proc/self/fd") else return -1
    names.len()

fn main() ! net.NetError | Trapped
    s := net.serve("127.0.0.1:0")?
    s.set_timeout(2000)?
    s.set_min_rate(100000)?
    port := s.addr().split(":")[1].to_int() else 0
    t := spawn serve(s, "b".repeat(24000000))
    base := fds()
    mut g := TaskGroup[int]()
    for _ in 0..20
        g.add(spawn slow(port))
    time.sleep_ms(6000)
    held := fds() - base - 20
    t0 := time.now_ms()
    _ := net.get("http://127.0.0.1:{port}/q")?
    print("slowread: {held} of 20 slow readers hold a connection after 6 s; a page took {time.now_ms() - t0} ms")
    _ := g.wait_all()?
    s.shutdown()
    t.wait()?
ZYL

# A server in a program of its own, so that its limits and its end are its own.
cat >"$tmp/server.zyl" <<'ZYL'
fn main() ! net.NetError
    s := net.serve("127.0.0.1:0")?
    s.set_timeout(20000)?
    io.eprint(s.addr().split(":")[1])
    big := "b".repeat(24000000)
    mut n := 0
    while true
        x := s.accept()?
        mut body := "page"
        if x.request.path == "/big"
            body = big
        x.respond(net.Response(status: 200, headers: {}, body: body, all_headers: {})) else continue
        n += 1
        if x.request.path == "/last"
            return
ZYL

cat >"$tmp/crowded.zyl" <<'ZYL'
fn ask(port int) str
    mut o := net.options()
    o.timeout_ms = 5000
    r := net.request("GET", "http://127.0.0.1:{port}/", o) else return "timed out"
    "{r.status}"

fn main() ! net.NetError | proc.ProcError
    c := proc.start("sh", ["-c", "ulimit -n 64 && exec \"$0\"", env.args()[0]])?
    port := (c.err.recv() else "0").to_int() else 0
    mut held := []
    for _ in 0..80
        held.push(net.connect("127.0.0.1", port)?)
    t0 := time.now_ms()
    r := ask(port)
    print("crowded: a page behind 80 silent connections: {r} after {time.now_ms() - t0} ms")
    proc.kill(move c)
ZYL

cat >"$tmp/exit.zyl" <<'ZYL'
fn rest(c net.Conn) int
    time.sleep_ms(300)
    mut got := 0
    while true
        b := c.read_bytes(1048576) else return got
        if b.len() == 0
            return got
        got += b.len()
    got

fn main() ! net.NetError | proc.ProcError | Trapped
    c := proc.start(env.args()[0], [])?
    port := (c.err.recv() else "0").to_int() else 0
    a := net.connect("127.0.0.1", port)?
    a.write("GET /big HTTP/1.1\r\n\r\n")?
    while (a.read_line()? else "") != ""
        continue
    _ := net.get("http://127.0.0.1:{port}/last")?
    reader := spawn rest(a)
    _ := proc.wait(move c)?
    print("exit: the late reader got {reader.wait()?} of 24000000 bytes")
ZYL

for p in unread unanswered chunked expect server crowded exit tasks drip slowread; do
  "$EXE" build "$tmp/$p.zyl" -o "$tmp/$p" >/dev/null
done
for p in unread unanswered chunked expect tasks drip slowread; do
  "$tmp/$p"
done
"$tmp/crowded" "$tmp/server"
"$tmp/exit" "$tmp/server"
