import sys
n = int(sys.argv[1]) if len(sys.argv) > 1 else 30000
b = [[], []]
m = {"q": []}
for i in range(n):
    b[0].append(i)
    m["q"].append(i * 2)
total = 0
while len(b[0]) > 0:
    total += b[0][0]
    b[0] = b[0][1:]
while len(m["q"]) > 0:
    total += m["q"][0]
    m["q"] = m["q"][1:]
print(total)
