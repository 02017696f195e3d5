def main():
    words = ["lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit", "sed", "do", "eiusmod", "tempor", "incididunt", "ut", "labore", "et", "dolore", "magna", "aliqua", "enim", "ad", "minim", "veniam", "quis", "nostrud", "exercitation"]
    width = 72
    seed = 31

    def rnd():
        nonlocal seed
        seed = (seed * 1103515245 + 12345) % 2147483648
        return seed // 65536

    def justify(line):
        if len(line) == 1:
            return line[0]
        used = sum(len(w) for w in line)
        gaps = len(line) - 1
        spare = width - used
        each, extra = spare // gaps, spare % gaps
        parts = []
        for i, w in enumerate(line):
            parts.append(w)
            if i < gaps:
                parts.append(" " * (each + (1 if i < extra else 0)))
        return "".join(parts)

    paras = []
    size = 0
    while size < 20000000:
        n = 20 + rnd() % 200
        p = " ".join([words[rnd() % len(words)] for _ in range(n)])
        size += len(p) + 2
        paras.append(p)
    text = "\n\n".join(paras)
    out = []
    nwords = 0
    for para in text.split("\n\n"):
        line = []
        ln = 0
        for w in para.split():
            nwords += 1
            if line and ln + 1 + len(w) > width:
                out.append(justify(line))
                line = []
                ln = 0
            ln += 1 + len(w) if line else len(w)
            line.append(w)
        if line:
            out.append(" ".join(line))
        out.append("")
    result = "\n".join(out)
    digest = 0
    for b in result.encode():
        digest = (digest * 257 + b) % 1000000007
    full = sum(1 for l in out if len(l) == width)
    print(f"{len(text)} bytes in, {len(paras)} paragraphs, {nwords} words")
    print(f"{len(out)} lines out, {full} full, {len(result)} bytes, digest {digest}")
    for l in out[0:4]:
        print(f"|{l}|")


main()
