import sys

class Out:
    def __init__(self):
        self.buf = ""

    def add(self, t):
        self.buf += t

n = int(sys.argv[1]) if len(sys.argv) > 1 else 40000
o = Out()
for i in range(n):
    o.add("w%d, " % (i % 10))
print(len(o.buf))
