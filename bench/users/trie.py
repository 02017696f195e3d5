# A trie autocomplete: 200k generated words (with repeats) inserted into a
# trie of nodes with 26 child links; then 100k prefixes each answered with
# the number of words under it and its first three completions in order.
seed = 31337


def rnd():
    global seed
    seed = (seed * 1103515245 + 12345) % 2147483648
    return seed // 65536


def word(lo, hi):
    n = lo + rnd() % (hi - lo + 1)
    out = []
    for _ in range(n):
        # skewed toward the first letters so prefixes are shared
        a = rnd() % 12
        b = rnd() % 12
        out.append(chr(97 + a * b // 6))
    return "".join(out)


nxt = [[0] * 26]
count = [0]
under = [0]


def insert(w):
    at = 0
    under[0] += 1
    for ch in w:
        c = ord(ch) - 97
        if nxt[at][c] == 0:
            nxt.append([0] * 26)
            count.append(0)
            under.append(0)
            nxt[at][c] = len(nxt) - 1
        at = nxt[at][c]
        under[at] += 1
    count[at] += 1


def find(p):
    at = 0
    for ch in p:
        at = nxt[at][ord(ch) - 97]
        if at == 0:
            return -1
    return at


def collect(at, prefix, out, limit):
    if len(out) >= limit:
        return
    if count[at] > 0:
        out.append(prefix)
    for c in range(26):
        n = nxt[at][c]
        if n != 0 and len(out) < limit:
            collect(n, prefix + chr(97 + c), out, limit)


for _ in range(200000):
    insert(word(3, 10))
found = missed = total = h = 0
for q in range(100000):
    p = word(1, 4)
    at = find(p)
    if at < 0:
        missed += 1
        continue
    found += 1
    total += under[at]
    out = []
    collect(at, p, out, 3)
    for w in out:
        for ch in w:
            h = (h * 131 + ord(ch)) % 1000000007
    if q % 10000 == 0:
        print(f"{p:<5} {under[at]:>6}  {' '.join(out)}")
best, best_count = "", 0
stack = [(0, "")]
while stack:
    at, prefix = stack.pop()
    if count[at] > best_count:
        best, best_count = prefix, count[at]
    for c in range(25, -1, -1):
        if nxt[at][c] != 0:
            stack.append((nxt[at][c], prefix + chr(97 + c)))
print(f"{len(nxt)} nodes; {found} prefixes found, {missed} missed, {total} words under them, hash {h}")
print(f"most frequent: {best} x{best_count}")
