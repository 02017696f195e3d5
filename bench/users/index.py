seed = 7


def rnd():
    global seed
    seed = (seed * 1103515245 + 12345) % 2147483648
    return seed // 65536


def make_word(i):
    syll = ["ka", "lo", "mi", "ne", "ru", "sa", "to", "vi", "ze", "po", "da", "fu"]
    parts = []
    n = i
    while True:
        parts.append(syll[n % 12])
        n //= 12
        if n == 0:
            break
    return "".join(parts)


def main():
    vocab = [make_word(i) for i in range(6000)]
    index = {}
    docs = 20000
    total_words = 0
    for d in range(docs):
        n = 40 + rnd() % 121
        counts = {}
        for _ in range(n):
            a = rnd() % 6000
            b = rnd() % 6000
            w = vocab[a if a < b else b]
            counts[w] = counts.get(w, 0) + 1
        total_words += n
        for w, c in counts.items():
            index.setdefault(w, []).append((d, c))
    print(f"{docs} documents, {total_words} words, {len(index)} terms")
    score = [0] * docs
    touched = []
    hits = 0
    check = 0
    for q in range(3000):
        k = 2 + rnd() % 2
        terms = [vocab[rnd() % 6000] for _ in range(k)]
        for t in terms:
            posts = index.get(t)
            if posts is None:
                continue
            weight = docs // len(posts)
            for doc, count in posts:
                if score[doc] == 0:
                    touched.append(doc)
                score[doc] += count * weight
        ranked = sorted(touched, key=lambda d: (-score[d], d))
        hits += len(ranked)
        for d in ranked[:3]:
            check = (check * 31 + d * 7 + score[d]) % 1000000007
        if q % 500 == 0:
            top = [f"{d}:{score[d]}" for d in ranked[:3]]
            print(f"{' '.join(terms)} -> {', '.join(top)}")
        for d in touched:
            score[d] = 0
        touched.clear()
    print(f"{hits} documents ranked, checksum {check}")


main()
