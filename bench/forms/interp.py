import sys

class Out:
    def __init__(self):
        self.buf = ""

    def add(self, i):
        self.buf += f"{i},"

n = int(sys.argv[1]) if len(sys.argv) > 1 else 200000
text = " ".join(f"Wörd{i % 37}," for i in range(n))
kept = ""
for ch in text:
    if ch != ",":
        kept += f"{ch}"
o = Out()
for i in range(n):
    o.add(i % 1000)
print(len(kept), len(kept.encode()), len(o.buf))
