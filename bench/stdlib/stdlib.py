# The Python twin of stdlib.zyl: the same workloads, the same bytes out.
import base64, binascii, collections, csv, datetime, hashlib, heapq, io, itertools, json, math, os, random, subprocess, sys, zlib


def lcg(s):
    return (s * 1103515245 + 12345) % 2147483648


def float_of(s):
    m = float(s % 1000000007)
    p = 1.0
    for _ in range(s // 7 % 23):
        p *= 10.0
    f = m / p if s % 2 == 0 else m * p
    return -f if s % 3 == 0 else f


def tmod(a, b):
    # zyl's and Go's `%`: the sign of the dividend.
    r = abs(a) % b
    return -r if a < 0 else r


def eshort(f, prec=-1):
    # zyl's `{f:e}`: with no precision the shortest digits (repr's) in
    # exponent form, a two-digit exponent at least.
    if math.isnan(f) or math.isinf(f):
        return repr(f)
    if prec < 0:
        m = repr(abs(f)).split("e")[0].replace(".", "").lstrip("0").rstrip("0")
        prec = max(len(m) - 1, 0)
    return "%.*e" % (prec, f)


def upto(n):
    yield from range(n)


def read_lines(p):
    with open(p, encoding="utf-8") as f:
        return f.read().splitlines()


def workload(name, d, n):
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
    elif name == "randx":
        r = random.Random(7)
        dice, wide, fl = [0] * 6, [0] * 10, [0] * 4
        for _ in range(n):
            dice[r.randint(1, 6) - 1] += 1
            wide[r.randint(0, 999999) // 100000] += 1
            fl[int(r.random() * 4.0)] += 1
        even = all(n // 6 - n // 100 <= c <= n // 6 + n // 100 for c in dice)
        even = even and all(n // 10 - n // 100 <= c <= n // 10 + n // 100 for c in wide)
        even = even and all(n // 4 - n // 100 <= c <= n // 4 + n // 100 for c in fl)
        m = n // 5
        xs = list(range(m))
        r.shuffle(xs)
        moved = sum(1 for i in range(m) if xs[i] != i)
        picks = sum(r.choice(xs) % 2 for _ in range(m))
        xs.sort()
        perm = xs == list(range(m))
        t = lambda b: str(b).lower()
        print("randx even %s perm %s moved %s picks %s" % (t(even), t(perm), t(moved > m // 2), t(m // 3 < picks < m * 2 // 3)))
    elif name == "textb":
        acc = ""
        for i in range(n):
            acc += "%d," % i
        joined = ",".join(["p%d" % (i % 977) for i in range(n)])
        nb, s = 0, 3
        for i in range(n):
            s = lcg(s)
            f = (s - 1073741824) / 4096.0
            t = "%.3f|%12d|%08x|%-9d|%s" % (f, s, s, i, format(i, ","))
            nb += len(t)
            if i % (n // 3) == 0:
                print(t)
        rep = "ab-" * n
        r1 = joined.replace(",", ";;")
        r2 = rep.replace("b-a", "X")
        back = "|".join(joined.split(","))
        words = acc.split(",")
        print("textb %d %d %d %d %d %d %d %d" % (len(acc), len(joined), nb, len(rep), len(r1), len(r2), len(back), len(words)))
    elif name == "sortn":
        s, ints, fls = 23, [], []
        for i in range(n):
            s = lcg(s)
            ints.append(s % 1000000 - 500000)
            fls.append((s - 1073741824) / 7.0)
        ints.sort()
        fls.sort()
        tups = []
        for i in range(n // 5):
            s = lcg(s)
            tups.append((s % 1000, i))
        tups.sort()
        by_key = sorted(ints, key=lambda x: tmod(x, 1000))
        rev = by_key[::-1]
        distinct = len(set(ints))
        import bisect
        found = 0
        for k in range(n // 5):
            probe = k * 5 - 500000
            lo = bisect.bisect_left(ints, probe)
            if lo < len(ints) and ints[lo] == probe:
                found += 1
        stable = all(not (tmod(by_key[i - 1], 1000) == tmod(by_key[i], 1000) and by_key[i - 1] > by_key[i]) for i in range(1, len(by_key)))
        print("sortn %d %d %d %r %r %r (%d, %d) (%d, %d) %d %d %d %d %s" % (ints[0], ints[n // 2], ints[n - 1], fls[0], fls[n // 2], fls[n - 1],
              tups[0][0], tups[0][1], tups[n // 10][0], tups[n // 10][1], by_key[n // 3], rev[0], distinct, found, str(stable).lower()))
    elif name == "jsonw":
        rows = [{"id": i, "name": "name \"%d\" ü" % (i % 97), "score": (i % 1000) * 0.25, "tags": ["t%d" % (i % 7), "x"]} for i in range(n)]
        # JSON numbers as zyl and Go write them: a whole float without ".0".
        doc = json.dumps([dict(r, score=int(r["score"]) if r["score"].is_integer() else r["score"]) for r in rows],
                         separators=(",", ":"), ensure_ascii=False)
        back = json.loads(doc)
        total = sum(back[i * 10]["id"] for i in range(n // 10))
        out = io.StringIO()
        w = csv.writer(out, lineterminator="\r\n")
        for r in rows:
            w.writerow([str(r["id"]), r["name"], repr(r["score"]), ";".join(r["tags"])])
        text = out.getvalue()
        print("jsonw %d %d %d %d" % (len(doc.encode()), total, len(text.encode()), len(text.splitlines())))
    elif name == "heap":
        s, total, h = 17, 0, []
        for i in range(n):
            s = lcg(s)
            heapq.heappush(h, (s % 100000, i))
            if i % 3 == 2:
                t = heapq.heappop(h)
                total = (total * 31 + t[0] + t[1]) % 1000000007
        prev, bad, left = (-1, -1), 0, len(h)
        while h:
            t = heapq.heappop(h)
            if t < prev:
                bad += 1
            prev = t
            total = (total * 31 + t[0] * 7 + t[1]) % 1000000007
        xs = []
        for _ in range(n):
            s = lcg(s)
            xs.append(-(s % 1000003))
        heapq.heapify(xs)
        top = 0
        for _ in range(1000):
            top = (top * 31 - heapq.heappop(xs)) % 1000000007
        print("heap %d %d %d %d %d %d" % (left, total, bad, top, -xs[0], len(xs)))
    elif name == "deque":
        s, vals = 19, []
        for _ in range(n):
            s = lcg(s)
            vals.append(s % 1000000)
        w, total, d = 1000, 0, collections.deque()
        for i in range(n):
            v = vals[i]
            while d and vals[d[-1]] <= v:
                d.pop()
            d.append(i)
            if d[0] <= i - w:
                d.popleft()
            if i >= w - 1:
                total = (total + vals[d[0]]) % 1000000007
        q, got = collections.deque(), 0
        for i in range(n):
            q.append(vals[i])
            if i % 3 == 0:
                x = q.popleft()
                got = (got * 7 + x) % 1000000007
                if x % 5 == 0:
                    q.appendleft(x // 5)
        print("deque %d %d %d %d %d %d" % (total, got, len(q), q[0] if q else -1, q[-1] if q else -1, q[len(q) // 2]))
    elif name == "seq":
        total = 0
        for x in itertools.takewhile(lambda x: x < 3 * n - 5, (x for x in (x * 3 + 1 for x in upto(n)) if x % 7 != 0)):
            total = (total + x) % 1000000007
        cnt = sum(1 for x in itertools.islice(itertools.islice(upto(n), 10, None), n // 2) if x % 3 == 0)
        zs = 0
        for a, b in zip(upto(n), (x * x % 1000 for x in upto(n))):
            zs = (zs + a * b) % 1000000007
        en = 0
        for i, x in enumerate(upto(n // 2)):
            en += x - i
        firsts = list(itertools.islice((x for x in upto(n) if x % 1000 == 999), 5))
        print("seq %d %d %d %d [%s]" % (total, cnt, zs, en, ", ".join(map(str, firsts))))
    elif name == "jsonb":
        # JSON numbers as zyl writes them: a whole float without ".0".
        num = lambda f: int(f) if f.is_integer() else f
        recs = []
        for i in range(n):
            o = {}
            o["a_id"] = num(float(i))
            o["b_name"] = "ünï \"%d\" ☃\t%d\u0001" % (i % 89, i % 3)
            o["c_score"] = num((i % 1000) * 0.37 - 100.0)
            o["d_ok"] = i % 2 == 0
            o["a_id"] = num(float(i * 3))
            recs.append(o)
        wide = {}
        for i in range(n // 40):
            wide["k%06d" % i] = num((i % 977) / 8.0)
        doc = json.dumps(recs, separators=(",", ":"), ensure_ascii=False)
        wt = json.dumps(wide, separators=(",", ":"), ensure_ascii=False)
        print("jsonb %d %d %s %s" % (len(doc.encode()), len(wt.encode()), doc[:160], wt[-60:]))
    elif name == "fmtx":
        s, nb = 23, 0
        for i in range(n):
            s = lcg(s)
            f = (s - 1073741824) / 4096.0
            v = s % 2000000 - 1000000
            t = "%s|%s|%x|%s|%s|%+.2f|%09d|%s|%14.4f" % (eshort(f), eshort(f, 3), v, format(s % 65536, "b"), format(v, ","), f, v, format(v, "*^12"), f)
            u = str(i % 1000).rjust(6, "·") + ("ß%d" % (i % 7)).ljust(5, "-") + "é".center(i % 9, "=")
            nb += len(t.encode()) + len(u)
            if i % (n // 4) == 0:
                print(t)
                print(u)
        print("fmtx bytes %d" % nb)
    elif name == "textops":
        parts, s = [], 29
        for i in range(n // 10):
            s = lcg(s)
            parts.append("Ünïcödé wörds %d ΑΒΓ straße" % (s % 1000))
        body = " ".join(parts)
        needle = "wörds 999 ΑΒΓ straße Ünïcödé wörds"
        hits = pos = 0
        for k in range(200):
            at = body.find("%s %d" % (needle, k))
            last = body.rfind("%s %d" % (needle, k))
            hits += body.count("ΑΒΓ straße Ünïcödé wörds %d" % k)
            pos = tmod(pos + at + last, 1000000007)
        lo, up = body.lower(), body.upper()
        trimmed = stripped = 0
        for i in range(n):
            t = "  \t %s\n " % parts[i % len(parts)]
            trimmed += len(t.strip()) + len(t.lstrip()) * 2 + len(t.rstrip()) * 3
            p = parts[i % len(parts)]
            if p.startswith("Ünïcödé "):
                r = p[len("Ünïcödé "):]
                if r.endswith(" straße"):
                    stripped += len(r) - len(" straße")
        print("textops %d %d %d %d %d %s %s %d %d" % (len(body), hits, pos, lo.count("ünïcödé"), up.count("STRASSE"), lo[:40], up[:40], trimmed, stripped))
    elif name == "files":
        os.makedirs(d + "/small", exist_ok=True)
        for i in range(n):
            with open("%s/small/f%d-%d.txt" % (d, i % 100, i), "w") as f:
                f.write("file %d\nline two %d\n" % (i, i * 3))
        nb, lines, exts = 0, 0, 0
        for root, dirs, files in os.walk(d + "/small"):
            for fn in files:
                p = os.path.join(root, fn)
                with open(p, encoding="utf-8") as f:
                    t = f.read()
                nb += len(t.encode())
                lines += len(t.splitlines())
                base = os.path.basename(p)
                if os.path.splitext(p)[1] == ".txt" and os.path.splitext(base)[0].startswith("f"):
                    exts += len(os.path.join(os.path.dirname(p), "x"))
        outs = 0
        for i in range(n // 100):
            outs += len(subprocess.run(["echo", "run", str(i)], capture_output=True).stdout)
        print("files %d %d %d %d" % (nb, lines, exts, outs))
    elif name == "dparse":
        total, bad = 0, 0
        for i in range(n):
            d = datetime.date.fromordinal(719163 + i * 7919 % 2900000 - 700000)
            t = d.isoformat()
            if i % 16 == 0:
                try:
                    total += datetime.date.fromisoformat(t[:8] + "31").day
                except ValueError:
                    bad += 1
            back = datetime.date.fromisoformat(t)
            total += tmod(back.toordinal() - 719163, 1000) + back.timetuple().tm_yday
        print("dparse %d %d" % (total, bad))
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
workload(a[0] if a else "parse", a[1] if len(a) > 1 else ".", int(a[2]) if len(a) > 2 else 1000000)
