# Python twin of compile.zyl: re.compile in every round (the re module
# caches compiled patterns, so a round after the first compiles nothing).
import re
import sys

mode, rounds = sys.argv[1], int(sys.argv[2])
if mode == "match":
    n = 0
    for i in range(rounds):
        r = re.compile(r"([a-z]+)-([0-9]+)")
        if r.search("item-%d" % i):
            n += 1
    print(n)
elif mode == "lines":
    words = ["Running", "data", "7-12", "the", "Thing", "of", "2024-05-01", "zyl", "Waiting", "x1"]
    n = total = 0
    for i in range(rounds):
        line = "%s %s %s %d" % (words[i % 10], words[(i * 7 + 3) % 10], words[(i * 3 + 1) % 10], i)
        w = re.compile(r"\b[A-Z][a-z]+ing\b")
        d = re.compile(r"[0-9]+-[0-9]+|x[0-9]")
        for m in w.finditer(line):
            n += 1
            total += m.end() - m.start()
        for m in d.finditer(line):
            n += 1
            total += m.end() - m.start()
    print("%d %d" % (n, total))
