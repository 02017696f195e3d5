# JSON-lines log aggregation: 150k generated request records, one JSON object
# a line, parsed one by one, grouped by service (requests, errors, bytes,
# latency sum and worst) and by route, with the top users by bytes.
import json

seed = 99


def rnd():
    global seed
    seed = (seed * 1103515245 + 12345) % 2147483648
    return seed // 65536


def main():
    services = ["auth", "billing", "catalog", "search", "cart", "profile"]
    routes = ["/v1/items", "/v1/items/{id}", "/v1/login", "/v1/pay", "/v2/search", "/health", "/v1/cart"]
    statuses = [200, 200, 200, 200, 201, 204, 301, 404, 500, 503]
    tags = ["mobile", "web", "beta", "eu", "us"]
    lines = []
    for i in range(150000):
        svc = services[rnd() % len(services)]
        route = routes[rnd() % len(routes)]
        st = statuses[rnd() % len(statuses)]
        ms = (rnd() % 50000) / 100.0
        by = rnd() % 20000
        user = rnd() % 5000
        t1 = tags[rnd() % len(tags)]
        t2 = tags[rnd() % len(tags)]
        lines.append(f'{{"ts": {1700000000 + i * 3}, "service": "{svc}", "route": "{route}", "status": {st}, "ms": {ms:.2f}, "bytes": {by}, "user": "u{user:04d}", "tags": ["{t1}", "{t2}"]}}')
    text = "\n".join(lines) + "\n"

    by_svc = {}
    by_route = {}
    by_user = {}
    by_tag = {}
    bad = 0
    first = last = 0
    for line in text.split("\n"):
        if not line:
            continue
        try:
            r = json.loads(line)
        except ValueError:
            bad += 1
            continue
        s = by_svc.setdefault(r["service"], [0, 0, 0, 0.0, 0.0])
        s[0] += 1
        if r["status"] >= 500:
            s[1] += 1
        s[2] += r["bytes"]
        s[3] += r["ms"]
        if r["ms"] > s[4]:
            s[4] = r["ms"]
        key = f"{r['status'] // 100 * 100} {r['route']}"
        by_route[key] = by_route.get(key, 0) + 1
        by_user[r["user"]] = by_user.get(r["user"], 0) + r["bytes"]
        for t in r["tags"]:
            by_tag[t] = by_tag.get(t, 0) + 1
        if first == 0:
            first = r["ts"]
        last = r["ts"]

    print(f"{'service':<10} {'requests':>8} {'errors':>7} {'bytes':>12} {'avg_ms':>9} {'worst':>8}")
    for k in sorted(by_svc):
        s = by_svc[k]
        print(f"{k:<10} {s[0]:>8} {s[1]:>7} {s[2]:>12} {s[3] / s[0]:>9.3f} {s[4]:>8.2f}")
    for k in sorted(by_route, key=lambda k: (-by_route[k], k))[:8]:
        print(f"{k:<22} {by_route[k]:>6}")
    for i, u in enumerate(sorted(by_user, key=lambda k: (-by_user[k], k))[:5]):
        print(f"top {i + 1}: {u} {by_user[u]} bytes")
    print("tags " + " ".join(f"{k}={by_tag[k]}" for k in sorted(by_tag)))
    print(f"{len(by_user)} users, {bad} bad lines, span {last - first} s")


main()
