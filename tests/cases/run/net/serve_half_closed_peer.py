# A peer for serve_half_closed: on the server whose port it is given it
# sends requests, ends its side (shutdown of writes) and reads the
# answers, then whether the server closes the connection (within 30 s;
# the server's own idle time-out is longer).
import socket
import sys

port = int(sys.argv[1])


def answers(paths):
    s = socket.create_connection(("127.0.0.1", port))
    s.settimeout(30)
    s.sendall(b"".join(b"GET " + p.encode() + b" HTTP/1.1\r\nHost: x\r\n\r\n" for p in paths))
    s.shutdown(socket.SHUT_WR)
    data = b""
    try:
        while True:
            c = s.recv(65536)
            if not c:
                break
            data += c
        end = "then closed"
    except socket.timeout:
        end = "left open"
    s.close()
    bodies = [a.split(b"\r\n\r\n", 1)[1].decode() for a in data.split(b"HTTP/1.1 ")[1:]]
    print(" ".join(bodies), end, flush=True)


answers(["/one"])
answers(["/a", "/b", "/c"])
