import sys

n = int(sys.argv[1]) if len(sys.argv) > 1 else 200000
seed = 42
ws = []
xs = []
for i in range(n):
    seed = (seed * 1103515245 + 12345) % 2147483648
    ws.append("w%d" % (seed % 1000000))
    xs.append(seed)
a = sorted(ws, key=lambda w: w)
b = sorted(ws, key=lambda w: len(w))
c = sorted(xs, key=lambda x: -x)
s = 0
for i in range(n):
    s += (len(a[i]) + len(b[i]) * 3 + c[i] % 1000) * (i % 256)
print(a[0], a[n - 1], b[0], b[n - 1], c[0], s)
