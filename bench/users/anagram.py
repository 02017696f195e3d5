# An anagram grouper: 400k generated words keyed by their sorted letters,
# grouped in a dict; prints the largest groups and a few tallies.
seed = 777


def rnd():
    global seed
    seed = (seed * 1103515245 + 12345) % 2147483648
    return seed // 65536


letters = "aeinrstlodc"
words = []
for _ in range(400000):
    n = rnd() % 6 + 3
    words.append("".join(letters[rnd() % len(letters)] for _ in range(n)))
seen = set()
groups = {}
for w in words:
    if w in seen:
        continue
    seen.add(w)
    groups.setdefault("".join(sorted(w)), []).append(w)
multi = sum(1 for g in groups.values() if len(g) > 1)
in_multi = sum(len(g) for g in groups.values() if len(g) > 1)
order = sorted(groups, key=lambda k: (-len(groups[k]), k))
for k in order[:12]:
    g = sorted(groups[k])
    print(f"{k:<9} {len(g):>4}  {' '.join(g[:5])}")
by_len = {}
for k, g in groups.items():
    by_len[len(k)] = by_len.get(len(k), 0) + len(g)
for n in range(3, 9):
    print(f"length {n}: {by_len.get(n, 0)} words")
print(f"{len(words)} words, {len(seen)} distinct, {len(groups)} groups, {multi} groups of two or more holding {in_multi} words")
