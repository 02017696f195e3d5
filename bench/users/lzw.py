# LZW compress and decompress of a generated 4 MB text of words: the
# dictionary maps strings to codes (reset at 65536), decompression rebuilds
# it from the codes, and the round trip must give the text back.
seed = 11


def rnd():
    global seed
    seed = (seed * 1103515245 + 12345) % 2147483648
    return seed // 65536


def fresh():
    return {chr(i): i for i in range(256)}


def compress(text):
    d = fresh()
    out = []
    w = ""
    for c in text:
        wc = w + c
        if wc in d:
            w = wc
            continue
        out.append(d[w])
        if len(d) < 65536:
            d[wc] = len(d)
        else:
            d = fresh()
        w = c
    if w:
        out.append(d[w])
    return out


def decompress(codes):
    d = [chr(i) for i in range(256)]
    w = d[codes[0]]
    parts = [w]
    for k in codes[1:]:
        entry = d[k] if k < len(d) else w + w[0]
        parts.append(entry)
        if len(d) < 65536:
            d.append(w + entry[0])
        else:
            d = [chr(i) for i in range(256)]
        w = entry
    return "".join(parts)


def main():
    words = ["the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "compress", "data",
             "stream", "code", "table", "entry", "string", "byte", "window", "match", "literal", "length"]
    parts = []
    n = 0
    while n < 4000000:
        w = words[rnd() % len(words)]
        r = rnd() % 10
        sep = ".\n" if r == 0 else (", " if r == 1 else " ")
        parts.append(w)
        parts.append(sep)
        n += len(w) + len(sep)
    text = "".join(parts)
    codes = compress(text)
    s = 0
    for c in codes:
        s = (s * 31 + c) % 1000000007
    back = decompress(codes)
    print(f"{len(text)} bytes -> {len(codes)} codes ({len(codes) * 16.0 / len(text):.3f} bits/byte at 16 bits a code)")
    print(f"largest code {max(codes)}, checksum {s}")
    print("first codes " + " ".join(str(c) for c in codes[:12]))
    print(f"round trip {'true' if back == text else 'false'}, {len(back)} bytes")


main()
