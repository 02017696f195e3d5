import sys


def main():
    sys.setrecursionlimit(10000)
    areas = ["api", "admin", "static", "blog", "shop", "auth", "media", "docs"]
    things = ["users", "posts", "orders", "items", "files", "tags", "pages", "teams", "keys", "events"]
    leaves = ["edit", "view", "delete", "history", "share", "stats", "export"]
    seed = 777

    def rnd():
        nonlocal seed
        seed = (seed * 1103515245 + 12345) % 2147483648
        return seed // 65536

    patterns, seen = [], set()
    while len(patterns) < 500:
        segs = [areas[rnd() % len(areas)], f"v{rnd() % 3 + 1}"]
        depth = 1 + rnd() % 3
        for d in range(depth):
            segs.append(things[rnd() % len(things)])
            if rnd() % 3 != 0:
                segs.append(f":id{d}")
        if rnd() % 2 == 0:
            segs.append(leaves[rnd() % len(leaves)])
        p = "/" + "/".join(segs)
        if p not in seen:
            seen.add(p)
            patterns.append(p)
    # a node is [children, param, route]
    nodes = [[{}, -1, -1]]
    for r, p in enumerate(patterns):
        at = 0
        for seg in p.split("/"):
            if not seg:
                continue
            if seg.startswith(":"):
                if nodes[at][1] < 0:
                    nodes.append([{}, -1, -1])
                    nodes[at][1] = len(nodes) - 1
                at = nodes[at][1]
            elif seg in nodes[at][0]:
                at = nodes[at][0][seg]
            else:
                nodes.append([{}, -1, -1])
                nodes[at][0][seg] = len(nodes) - 1
                at = len(nodes) - 1
        nodes[at][2] = r

    def find(segs, i, at, params):
        if i == len(segs):
            return nodes[at][2]
        nxt = nodes[at][0].get(segs[i])
        if nxt is not None:
            r = find(segs, i + 1, nxt, params)
            if r >= 0:
                return r
        p = nodes[at][1]
        if p >= 0:
            params.append(segs[i])
            r = find(segs, i + 1, p, params)
            if r >= 0:
                return r
            params.pop()
        return -1

    hits = [0] * len(patterns)
    misses = digest = 0
    for _ in range(1000000):
        pat = patterns[rnd() % len(patterns)]
        parts = []
        for seg in pat.split("/"):
            parts.append(str(rnd() % 100000) if seg.startswith(":") else seg)
        if rnd() % 10 == 0:
            parts.append("extra")
        path = "/".join(parts)
        segs = [s for s in path.split("/") if s]
        params = []
        r = find(segs, 0, 0, params)
        if r < 0:
            misses += 1
        else:
            hits[r] += 1
            for v in params:
                digest = (digest * 31 + (int(v) if v.isdigit() else 0)) % 1000000007
    order = sorted(range(len(patterns)), key=lambda i: (-hits[i], i))
    print(f"{len(patterns)} routes, {len(nodes)} nodes, {misses} misses, digest {digest}")
    for i in order[:10]:
        print(f"{hits[i]:>6} {patterns[i]}")


main()
