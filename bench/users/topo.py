import heapq

seed = 11


def rnd():
    global seed
    seed = (seed * 1103515245 + 12345) % 2147483648
    return seed // 65536


def main():
    kinds = ["core", "net", "json", "ui", "db", "log", "test", "cli"]
    n = 150000
    names = [f"{kinds[rnd() % 8]}-{(i * 7919) % n}" for i in range(n)]
    needs = {}
    for i in range(n):
        ds = []
        if i > 0:
            k = rnd() % 5
            for _ in range(k):
                back = 1 + rnd() % (i if i < 300 else 300)
                ds.append(names[i - back])
        needs[names[i]] = ds
    listing = list(names)
    for i in range(n):
        a = rnd()
        b = rnd()
        j = i + (a * 32768 + b) % (n - i)
        listing[i], listing[j] = listing[j], listing[i]
    users = {}
    waiting = {}
    for p in listing:
        ds = needs[p]
        waiting[p] = len(ds)
        for d in ds:
            users.setdefault(d, []).append(p)
    ready = []
    for p in listing:
        if waiting[p] == 0:
            heapq.heappush(ready, p)
    order = []
    depth = {}
    while ready:
        p = heapq.heappop(ready)
        order.append(p)
        dp = 0
        for d in needs[p]:
            if depth[d] + 1 > dp:
                dp = depth[d] + 1
        depth[p] = dp
        for u in users.get(p, ()):
            waiting[u] -= 1
            if waiting[u] == 0:
                heapq.heappush(ready, u)
    check = 0
    deepest = 0
    for i, p in enumerate(order):
        for c in p.encode():
            check = (check * 131 + c) % 1000000007
        check = (check + i) % 1000000007
        if depth[p] > deepest:
            deepest = depth[p]
    print(f"{len(order)} of {n} packages ordered, deepest chain {deepest}")
    print(f"first: {' '.join(order[0:6])}")
    print(f"last: {' '.join(order[-4:])}")
    print(f"checksum {check}")


main()
