import sys

seed = 8080
def rnd():
    global seed
    seed = (seed * 1103515245 + 12345) % 2147483648
    return seed // 65536

def main():
    nouns = ["cat", "dog", "river", "city", "machine", "garden", "letter", "storm", "king", "child", "road", "window"]
    verbs = ["sees", "finds", "builds", "follows", "breaks", "remembers", "keeps", "loses"]
    adjs = ["old", "quiet", "red", "broken", "distant", "small", "bright", "strange", "cold"]
    sentences = []
    count = 0
    while count < 600000:
        ws = ["the"]
        if rnd() % 2 == 0:
            ws.append(adjs[rnd() % len(adjs)])
        ws.append(nouns[rnd() % len(nouns)])
        ws.append(verbs[rnd() % len(verbs)])
        ws.append("a" if rnd() % 3 == 0 else "the")
        if rnd() % 3 == 0:
            ws.append(adjs[rnd() % len(adjs)])
        noun = nouns[rnd() % len(nouns)]
        ws.append(noun + ("," if rnd() % 4 == 0 else "."))
        count += len(ws)
        sentences.append(" ".join(ws))
    corpus = " ".join(sentences)
    words = corpus.split(" ")
    chain = {}
    for i in range(len(words) - 2):
        key = words[i] + " " + words[i + 1]
        lst = chain.get(key)
        if lst is None:
            chain[key] = [words[i + 2]]
        else:
            lst.append(words[i + 2])
    longest = max(len(v) for v in chain.values())
    a, b = words[0], words[1]
    out = [a, b]
    freq = {}
    for step in range(300000):
        nxt = chain.get(a + " " + b)
        if nxt is None:
            a, b = words[0], words[1]
            continue
        c = nxt[rnd() % len(nxt)]
        out.append(c)
        freq[c] = freq.get(c, 0) + 1
        a, b = b, c
    text = " ".join(out)
    res = [text[:400]]
    top = sorted(freq, key=lambda w: (-freq[w], w))
    for k in top[:10]:
        res.append("%-12s %7d" % (k, freq[k]))
    res.append("%d words, %d pairs, longest %d, %d generated, %d chars" % (len(words), len(chain), longest, len(out), len(text)))
    sys.stdout.write("\n".join(res) + "\n")

main()
