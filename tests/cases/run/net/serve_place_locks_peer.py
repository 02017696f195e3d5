# The peer of serve_place_locks: one request at a time on a kept
# connection, a request whose handler waits until a second connection's
# request is answered, then one more. A line per answer.
import socket, sys, time

port = int(sys.argv[1])

def conn():
    s = socket.create_connection(("127.0.0.1", port))
    s.settimeout(60)
    return s

def send(s, path):
    s.sendall(("GET %s HTTP/1.1\r\nHost: x\r\n\r\n" % path).encode())

def answer(s):
    data = b""
    while b"\r\n\r\n" not in data:
        data += s.recv(4096)
    head, body = data.split(b"\r\n\r\n", 1)
    n = 0
    for line in head.split(b"\r\n")[1:]:
        k, v = line.split(b":", 1)
        if k.strip().lower() == b"content-length":
            n = int(v)
    while len(body) < n:
        body += s.recv(4096)
    return head.split(b"\r\n")[0].decode() + " " + body.decode()

a = conn()
for _ in range(3):
    send(a, "/count")
    print(answer(a), flush=True)
send(a, "/hold")
# The handler waits meanwhile or not yet: either way /open ends its wait.
time.sleep(0.05)
b = conn()
send(b, "/open")
print(answer(b), flush=True)
print(answer(a), flush=True)
send(a, "/nap")
print(answer(a), flush=True)
