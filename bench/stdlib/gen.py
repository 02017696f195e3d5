# The data of bench/stdlib.sh: gen.py DIR NUMS BIG_MB writes DIR/nums.txt
# (NUMS numbers a line, ints and floats of every magnitude with -0.0, huge
# and subnormal ones among them), DIR/text.txt (lines outside ASCII too),
# DIR/big.txt (about BIG_MB megabytes of log lines) and DIR/tree (a tree of
# 20,000 empty files in 200 folders).
import os, random, struct, sys

d, nums, big_mb = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
r = random.Random(7)
specials = ["-0.0", "0.0", "4.9e-324", "2.2250738585072014e-308", "1.7976931348623157e+308", "1e+300", "5e-324", "123456789012345680.0"]
with open(os.path.join(d, "nums.txt"), "w") as f:
    out = []
    for i in range(nums):
        k = i % 4
        if k == 0:
            out.append(str(r.randrange(-10**12, 10**12)))
        elif k == 1:
            out.append(str(r.randrange(0, 100000)))
        elif k == 2:
            out.append(repr(r.uniform(-1000, 1000)))
        elif i % 1000 == 3:
            out.append(specials[i // 1000 % len(specials)])
        else:
            b = r.getrandbits(64) & ~(0x7FF << 52) | (r.randrange(1, 2046) << 52)
            out.append(repr(struct.unpack("<d", struct.pack("<Q", b))[0]))
        if len(out) >= 100000:
            f.write("\n".join(out) + "\n")
            out = []
    f.write("\n".join(out) + ("\n" if out else ""))

words = ["the", "Ωmega", "ünïcödé", "ÄÖÜ", "жизнь", "élan", "plain", "words", "Τέλος", "x9"]
with open(os.path.join(d, "text.txt"), "w", encoding="utf-8") as f:
    for i in range(200000):
        w = [words[r.randrange(len(words))] for _ in range(r.randrange(2, 12))]
        f.write(" " * (i % 3) + " ".join(w) + "\t" * (i % 2) + "\n")

paths = ["/a/b", "/api/v1/items", "/static/app.js", "/a", "/index.html"]
with open(os.path.join(d, "big.txt"), "w") as f:
    size, i, target = 0, 0, big_mb * 1000000
    while size < target:
        chunk = []
        for _ in range(10000):
            line = "%s %s%d %d %d ms user%d" % ("GET" if i % 3 else "POST", paths[i % 5], i % 1000, 200 + i % 5 * 100, i * 7 % 997, i % 4099)
            chunk.append(line)
            i += 1
        s = "\n".join(chunk) + "\n"
        f.write(s)
        size += len(s)

for a in range(200):
    p = os.path.join(d, "tree", "d%03d" % a, "s%d" % (a % 7))
    os.makedirs(p, exist_ok=True)
    for b in range(100):
        open(os.path.join(p, "f%03d.%s" % (b, "txt" if b % 3 else "log")), "w").close()
