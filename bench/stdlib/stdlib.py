# The Python twin of stdlib.zyl: the same parts, the same bytes out.
import base64, binascii, datetime, hashlib, os, random, sys, zlib


def lcg(s):
    return (s * 1103515245 + 12345) % 2147483648


def float_of(s):
    m = float(s % 1000000007)
    p = 1.0
    for _ in range(s // 7 % 23):
        p *= 10.0
    f = m / p if s % 2 == 0 else m * p
    return -f if s % 3 == 0 else f


def read_lines(p):
    with open(p, encoding="utf-8") as f:
        return f.read().splitlines()


def part(name, d, n):
    if name == "parse":
        ti, tf, big, bad = 0, 0.0, 0, 0
        for line in read_lines(d + "/nums.txt"):
            if "." in line or "e" in line:
                f = float(line)
                if abs(f) < 1e9:
                    tf += f
                else:
                    big += 1
            else:
                try:
                    ti += int(line)
                except ValueError:
                    bad += 1
        print("parse ints %d floats %r big %d bad %d" % (ti, tf, big, bad))
    elif name == "ftoa":
        s, nb, same = 1, 0, 0
        for i in range(n):
            s = lcg(s)
            f = float_of(s)
            t = repr(f)
            nb += len(t)
            if float(t) == f:
                same += 1
            if i % (n // 8) == 0:
                print(t)
        print("ftoa bytes %d round-trip %d of %d" % (nb, same, n))
    elif name == "fmt":
        s, nb = 5, 0
        for i in range(n):
            s = lcg(s)
            f = (s - 1073741824) / 65536.0
            v = s % 100000 - 50000
            t = "%.3f|%8d|%12.1f|%-7d|" % (f, v, f, v)
            nb += len(t)
            if i % (n // 4) == 0:
                print(t)
        print("fmt bytes %d" % nb)
    elif name == "itoa":
        s, nb, back = 9, 0, 0
        for i in range(n):
            s = lcg(s)
            v = (s - 1073741824) * (s % 4096 + 1) * (i % 3 + 1)
            t = str(v)
            nb += len(t) + len(str(i))
            b = int(t)
            back += b % 1000 if b >= 0 else -((-b) % 1000)
        print("itoa bytes %d back %d" % (nb, back))
    elif name == "sortstr":
        s, xs = 11, []
        for i in range(n):
            s = lcg(s)
            xs.append("w%d-%dx" % (s % 1000003, s % 97))
        xs.sort()
        print("sortstr %s %s %s" % (xs[0], xs[n // 2], xs[n - 1]))
    elif name == "sortrec":
        s, rs = 13, []
        for i in range(n):
            s = lcg(s)
            rs.append(("n%d" % (s % 5000), s % 90, i))
        by_age = sorted(rs, key=lambda r: r[1])
        stable = all(not (a[1] > b[1] or (a[1] == b[1] and a[2] > b[2])) for a, b in zip(by_age, by_age[1:]))
        by_two = sorted(rs, key=lambda r: (r[1], r[0]))
        ordered = all(not (a[1] > b[1] or (a[1] == b[1] and (a[0] > b[0] or (a[0] == b[0] and a[2] > b[2])))) for a, b in zip(by_two, by_two[1:]))
        rs.sort(key=lambda r: r[0])
        print("sortrec %d %d %d stable %s %s" % (by_age[n // 3][2], by_two[n // 3][2], rs[n // 3][2], str(stable).lower(), str(ordered).lower()))
    elif name == "maps":
        m, t, k, s = {}, {}, {}, 17
        for i in range(n):
            s = lcg(s)
            m[s % 100003] = i
            t[(s % 1009, i % 13)] = i
            k[(s % 997, "k%d" % (i % 11))] = i
        total = 0
        for _ in range(5):
            for key, v in m.items():
                total += key + v % 7
            total += len(list(m.keys())) + list(m.values())[len(m) // 2]
        for i in range(n):
            total += t.get((i % 1009, i % 13), 0)
            total += k.get((i % 997, "k%d" % (i % 11)), 1)
        print("maps %d %d %d %d" % (len(m), len(t), len(k), total))
    elif name == "sets":
        a, b, s = set(), set(), 19
        for i in range(n):
            s = lcg(s)
            a.add(s % (n * 2))
            b.add(i * 3 % (n * 2))
        total = 0
        for _ in range(5):
            total += len(a | b) + len(a & b) + len(a - b)
        print("sets %d %d %d" % (len(a), len(b), total))
    elif name == "text":
        total, up, cs = 0, 0, 0
        for line in read_lines(d + "/text.txt"):
            l, u, tr = line.lower(), line.upper(), line.strip()
            total += len(l.encode()) + len(u.encode()) + len(tr)
            if l.startswith("  the") or tr.startswith("Ωmega"):
                up += 1
            cs += sum(1 for c in line if c.isalpha())
            total += sum(1 for b in line.encode() if b > 127)
        print("text %d %d %d" % (total, up, cs))
    elif name == "lines":
        count, nb, hits = 0, 0, 0
        with open(d + "/big.txt", encoding="utf-8") as f:
            for line in f:
                line = line.rstrip("\n")
                count += 1
                nb += len(line.encode())
                if line.startswith("GET /a"):
                    hits += 1
        print("lines %d %d %d" % (count, nb, hits))
    elif name == "stdin":
        count, nb, hits = 0, 0, 0
        for line in sys.stdin:
            line = line.rstrip("\n")
            count += 1
            nb += len(line.encode())
            if line.startswith("GET /a"):
                hits += 1
        print("stdin %d %d %d" % (count, nb, hits))
    elif name == "write":
        out = []
        for i in range(n):
            out.append("line %d: value %d and more\n" % (i, i * 7 % 1000))
        with open(d + "/out.txt", "w") as f:
            f.write("".join(out))
        with open(d + "/out.txt", "rb") as f:
            print("write %d" % len(f.read()))
    elif name == "walk":
        total, count = 0, 0
        for _ in range(5):
            for root, dirs, files in os.walk(d + "/tree"):
                for fn in files:
                    p = root + "/" + fn
                    count += 1
                    total += len(p) + (1 if p.endswith(".txt") else 0)
        print("walk %d %d" % (count, total))
    elif name == "codec":
        b = "".join("block %d of the data, ünïcödé %d\n" % (i, i * 31 % 977) for i in range(n)).encode()
        h = b.hex()
        e = base64.b64encode(b)
        dd = base64.b64decode(e)
        x = bytes.fromhex(h)
        print("codec %d %d %d %d %d %s %d" % (len(b), len(h), len(e), len(dd), len(x), hashlib.sha256(b).hexdigest(), zlib.crc32(b)))
    elif name == "date":
        total, last = 0, ""
        base = datetime.date(1970, 1, 1)
        for i in range(n):
            dt = base + datetime.timedelta(days=i % 60000)
            t = "%d/%2d/%2d %d" % (dt.year, dt.month, dt.day, dt.isoweekday())
            total += len(t) + len(dt.isoformat())
            last = t
        print("date %d %s" % (total, last))
    elif name == "random":
        r = random.Random(42)
        counts = [0] * 10
        fs_in = 0
        for _ in range(n):
            counts[r.randint(0, 9)] += 1
            f = r.random()
            if 0.0 <= f < 1.0:
                fs_in += 1
        even = all(n // 10 - n // 100 <= c <= n // 10 + n // 100 for c in counts)
        print("random even %s floats %s" % (str(even).lower(), str(fs_in == n).lower()))


a = sys.argv[1:]
part(a[0] if a else "parse", a[1] if len(a) > 1 else ".", int(a[2]) if len(a) > 2 else 1000000)
