# Python twin of once.zyl: three patterns compiled once, run over every line.
import re
import sys

w = re.compile(r"\b[A-Z][a-z]+ing\b")
d = re.compile(r"[0-9]+-[0-9]+|x[0-9]")
g = re.compile(r"([a-z]+)-([0-9]+)")
with open(sys.argv[1]) as f:
    text = f.read()
n = total = hits = 0
for line in text.splitlines():
    for m in w.finditer(line):
        n += 1
        total += m.end() - m.start()
    for m in d.finditer(line):
        n += 1
        total += m.end() - m.start()
    if g.search(line):
        hits += 1
print("%d %d %d" % (n, total, hits))
