# A DNS server on 127.0.0.1 for the lookup cases: it prints the ports of an
# answering socket and a silent one, then answers each A query by the first
# label of its name, until its standard input ends.
import select
import struct
import sys
import threading
import time

import socket


def name(labels):
    return b"".join(bytes([len(x)]) + x for x in labels) + b"\0"


def record(owner, rtype, rdata, ttl=3600):
    return owner + struct.pack(">HHIH", rtype, 1, ttl, len(rdata)) + rdata


def head(qid, flags, qd, an):
    return struct.pack(">HHHHHH", qid, flags, qd, an, 0, 0)


LOCAL = bytes([127, 0, 0, 1])
ELSEWHERE = bytes([10, 9, 9, 9])


def replies(qid, question, first):
    ok = head(qid, 0x8180, 1, 1) + question + record(b"\xc0\x0c", 1, LOCAL, ttl=0xFFFFFFFF)
    if first == b"ok":
        return [ok]
    if first == b"slow":
        time.sleep(0.5)
        return [ok]
    if first == b"junk":
        # Each of these must be passed over; the last reply decides.
        return [
            b"",
            head(qid, 0x8180, 1, 1)[:5],
            head(qid, 0x8180, 1, 1),
            head(qid, 0x8180, 0xFFFF, 0xFFFF) + question,
            head(qid, 0x8180, 1, 1) + question + b"\xc0\x0c\x00\x01",
            head(qid, 0x8180, 1, 1) + question + record(b"\x7f", 1, LOCAL),
            head(qid, 0x8180, 1, 1) + question + b"\xc0\x0c" + struct.pack(">HHIH", 1, 1, 0, 60000) + LOCAL,
            head(qid ^ 1, 0x8180, 1, 1) + question + record(b"\xc0\x0c", 1, ELSEWHERE),
            head(qid, 0x0100, 1, 1) + question + record(b"\xc0\x0c", 1, ELSEWHERE),
            head(qid, 0x8180, 1, 200) + question + record(b"\xc0\x0c", 16, b"x" * 250) * 200,
            ok,
        ]
    if first == b"loop":
        # Names whose pointers point at themselves, in the question and
        # the answer; pointers are not followed, so the address counts.
        return [head(qid, 0x8180, 1, 1) + b"\xc0\x0c\x00\x01\x00\x01" + record(b"\xc0\x12", 1, LOCAL)]
    if first == b"chain":
        hops = [name([b"c%d" % i, b"test"]) for i in range(30)]
        answers = [record(hops[i], 5, hops[i + 1]) for i in range(29)]
        return [head(qid, 0x8180, 1, 30) + question + b"".join(answers) + record(hops[29], 1, LOCAL)]
    if first == b"cnameloop":
        a, b = name([b"a", b"test"]), name([b"b", b"test"])
        return [head(qid, 0x8180, 1, 2) + question + record(a, 5, b) + record(b, 5, a)]
    if first == b"servfail":
        return [head(qid, 0x8182, 1, 0) + question]
    return [head(qid, 0x8183, 1, 0) + question]


def serve(sock):
    while True:
        data, peer = sock.recvfrom(2048)
        if len(data) < 17:
            continue
        qid = struct.unpack(">H", data[:2])[0]
        question = data[12:]
        first = question[1:1 + question[0]]
        for r in replies(qid, question, first):
            sock.sendto(r, peer)


def main():
    answering = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    answering.bind(("127.0.0.1", 0))
    silent = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    silent.bind(("127.0.0.1", 0))
    print(answering.getsockname()[1], silent.getsockname()[1], flush=True)
    threading.Thread(target=serve, args=(answering,), daemon=True).start()
    while select.select([sys.stdin], [], [], 60)[0]:
        if not sys.stdin.readline():
            break


main()
