# What a user checks of an HTTP server by hand, on raw sockets:
#   probe.py HOST:PORT MODE PATH,PATH,...  (the last path a large answer)
# kept: 300 requests on one connection, then "Connection: close" (the
#       connection must end); HTTP/1.0 without and with keep-alive.
# pipe: 64 requests in one write, answered in order as one at a time;
#       pipelined with a close in the middle.
# half: requests then a shutdown of writes: answered, then closed.
# slow: a request sent a byte at a time; a reader of 4 KiB at a time.
# Each line prints answers as "STATUS CONNECTION-HEADER MD5".
import hashlib
import socket
import sys
import time

host, port = sys.argv[1].split(":")
port = int(port)
mode = sys.argv[2]
paths = sys.argv[3].split(",")


class Reader:
    """Lines and bytes of a socket, recv'd `step` bytes at a time with
    `pause` seconds between."""

    def __init__(self, s, step=65536, pause=0.0):
        self.s, self.step, self.pause, self.buf = s, step, pause, b""

    def more(self):
        if self.pause:
            time.sleep(self.pause)
        c = self.s.recv(self.step)
        self.buf += c
        return bool(c)

    def readline(self):
        while b"\n" not in self.buf:
            if not self.more():
                line, self.buf = self.buf, b""
                return line
        i = self.buf.index(b"\n") + 1
        line, self.buf = self.buf[:i], self.buf[i:]
        return line

    def read(self, n):
        while len(self.buf) < n and self.more():
            pass
        got, self.buf = self.buf[:n], self.buf[n:]
        return got

    def at_end(self):
        try:
            return not self.buf and not self.more()
        except socket.timeout:
            return False


def conn(rcvbuf=0):
    s = socket.socket()
    if rcvbuf:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, rcvbuf)
    s.connect((host, port))
    s.settimeout(10)
    return s


def answer(f):
    line = f.readline()
    if not line:
        return None
    status = line.split()[1].decode()
    h = {}
    while True:
        l = f.readline()
        if l in (b"\r\n", b"\n", b""):
            break
        k, v = l.decode().split(":", 1)
        h[k.strip().lower()] = v.strip()
    if h.get("transfer-encoding") == "chunked":
        body = b""
        while True:
            k = int(f.readline().strip(), 16)
            if k == 0:
                f.readline()
                break
            body += f.read(k)
            f.readline()
    else:
        body = f.read(int(h.get("content-length", "0")))
    return "%s %s %s" % (status, h.get("connection", "-"), hashlib.md5(body).hexdigest()[:8])


def req(path, extra=""):
    return ("GET %s HTTP/1.1\r\nHost: x\r\n%s\r\n" % (path, extra)).encode()


if mode == "kept":
    s = conn()
    f = Reader(s)
    out = []
    for i in range(300):
        s.sendall(req(paths[i % len(paths)]))
        out.append(answer(f))
    s.sendall(req(paths[0], "Connection: close\r\n"))
    last = answer(f)
    print("kept: %d answers on one connection (%d kinds), then %s, ended %s"
          % (len(out), len(set(out)), last, f.at_end()))
    s = conn()
    f = Reader(s)
    s.sendall(("GET %s HTTP/1.0\r\n\r\n" % paths[0]).encode())
    print("1.0: %s, ended %s" % (answer(f), f.at_end()))
    s = conn()
    f = Reader(s)
    ka = ("GET %s HTTP/1.0\r\nConnection: keep-alive\r\n\r\n" % paths[0]).encode()
    s.sendall(ka)
    a = answer(f)
    s.sendall(ka)
    print("1.0 keep-alive: %s / %s" % (a, answer(f)))
elif mode == "pipe":
    n = 64
    s = conn()
    f = Reader(s)
    s.sendall(b"".join(req(paths[i % len(paths)]) for i in range(n)))
    got = [answer(f) for _ in range(n)]
    want = []
    for i in range(n):
        s.sendall(req(paths[i % len(paths)]))
        want.append(answer(f))
    print("pipelined %d: in order %s" % (n, got == want))
    s = conn()
    f = Reader(s)
    s.sendall(req(paths[0]) + req(paths[0], "Connection: close\r\n") + req(paths[0]))
    print("pipelined with a close: %s, %s, ended %s" % (answer(f), answer(f), f.at_end()))
elif mode == "half":
    for some in (paths[:1], paths):
        s = conn()
        f = Reader(s)
        s.sendall(b"".join(req(p) for p in some))
        s.shutdown(socket.SHUT_WR)
        got = [answer(f) for _ in some]
        print("%d then the end of writes: %d answered, ended %s"
              % (len(some), len([a for a in got if a]), f.at_end()))
elif mode == "slow":
    s = conn()
    f = Reader(s)
    for c in req(paths[0]):
        s.send(bytes([c]))
        time.sleep(0.005)
    a = answer(f)
    s.sendall(req(paths[0]))
    print("dripped request: %s then %s" % (a, answer(f)))
    s = conn(4096)
    f = Reader(s, 4096, 0.0005)
    s.sendall(req(paths[-1]) + req(paths[0]))
    print("slow reader: %s then %s" % (answer(f), answer(f)))
