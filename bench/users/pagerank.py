# PageRank over a generated web (twin of pagerank.zyl).
seed = 11


def rnd():
    global seed
    seed = (seed * 1103515245 + 12345) % 2147483648
    return seed // 65536


def main():
    n = 150000
    sites = ["news", "shop", "wiki", "blog", "mail", "maps", "docs", "play"]
    names = [f"{sites[i % len(sites)]}.example/p{i // len(sites)}" for i in range(n)]
    text = []
    for i in range(n):
        k = rnd() % 12
        for _ in range(k):
            r = rnd() % n
            to = r % 200 if rnd() % 3 == 0 else r
            text.append(f"{names[i]} -> {names[to]}")
    ids = {}
    pages = []
    for line in text:
        parts = line.split(" -> ")
        ends = [0, 0]
        for j in range(2):
            name = parts[j]
            if name in ids:
                ends[j] = ids[name]
            else:
                ends[j] = len(pages)
                ids[name] = len(pages)
                pages.append((name, name.split(".")[0], []))
        pages[ends[0]][2].append(ends[1])
    count = len(pages)
    rank = [1.0 / count] * count
    d = 0.85
    moved = 1.0
    rounds = 0
    while moved > 0.000000001:
        rounds += 1
        nxt = [0.0] * count
        dangling = 0.0
        for i, p in enumerate(pages):
            links = p[2]
            if not links:
                dangling += rank[i]
            else:
                share = rank[i] / len(links)
                for to in links:
                    nxt[to] += share
        base = (1.0 - d) / count + d * dangling / count
        moved = 0.0
        for i in range(count):
            v = base + d * nxt[i]
            moved += abs(v - rank[i])
            nxt[i] = v
        rank = nxt
    print(f"{len(text)} links among {count} pages")
    order = sorted(range(count), key=lambda i: (-rank[i], pages[i][0]))
    for i in order[:10]:
        print(f"{pages[i][0]:<22} {rank[i] * 1000.0:.4f} links out {len(pages[i][2])}")
    by_site = {}
    for i, p in enumerate(pages):
        by_site[p[1]] = by_site.get(p[1], 0.0) + rank[i]
    for site in sorted(by_site):
        print(f"{site}: {by_site[site]:.6f}")
    total = 0.0
    for r in rank:
        total += r
    print(f"total {total:.6f} after {rounds} rounds")


main()
