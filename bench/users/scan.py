import re, sys

seed = 4242
def rnd():
    global seed
    seed = (seed * 1103515245 + 12345) % 2147483648
    return seed // 65536

def main():
    levels = ["INFO", "INFO", "INFO", "WARN", "ERROR", "DEBUG"]
    services = ["auth", "billing", "search", "cart", "mail"]
    words = ["started", "finished", "retrying", "cache miss", "timeout"]
    lines = []
    for i in range(200000):
        level = levels[rnd() % len(levels)]
        svc = services[rnd() % len(services)]
        user = rnd() % 3000
        ms = rnd() % 2500
        status = 500 if rnd() % 9 == 0 else 200
        w = words[rnd() % len(words)]
        if i % 50 == 7:
            lines.append("%07d garbage line without the usual shape" % i)
            continue
        lines.append('2026-12-%02d 12:%02d:%02d [%s] svc=%s user=u%d req=r%x-%d took=%dms status=%d msg="%s"' % (i % 28 + 1, i % 60, i * 7 % 60, level, svc, user, i, i % 97, ms, status, w))
    line_re = re.compile(r"\[(\w+)\] svc=(\w+) user=(u\d+) req=\S+ took=(\d+)ms status=(\d{3})")
    id_re = re.compile(r"r[0-9a-f]+-\d+")
    by_key = {}
    by_user = {}
    skipped = ids = 0
    for line in lines:
        c = line_re.search(line)
        if c is None:
            skipped += 1
            continue
        ms = int(c.group(4))
        key = c.group(1) + " " + c.group(2)
        t = by_key.get(key)
        if t is None:
            t = by_key[key] = [0, 0, 0]
        t[0] += 1
        t[1] += ms
        if c.group(5) == "500":
            t[2] += 1
        u = c.group(3)
        by_user[u] = by_user.get(u, 0) + ms
        ids += len(id_re.findall(line))
    out = []
    for k in sorted(by_key):
        t = by_key[k]
        out.append("%-14s %7d %6d ms avg %6d failed" % (k, t[0], t[1] // t[0], t[2]))
    slow = sorted(by_user, key=lambda u: (-by_user[u], u))
    for u in slow[:5]:
        out.append("%-6s %9d ms" % (u, by_user[u]))
    out.append("%d lines, %d skipped, %d users, %d ids" % (len(lines), skipped, len(by_user), ids))
    sys.stdout.write("\n".join(out) + "\n")

main()
