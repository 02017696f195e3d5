import sys
n = int(sys.argv[1]) if len(sys.argv) > 1 else 200000
s = "héllo " * n
pos = found = total = 0
while True:
    p = s.find("llo", pos)
    if p < 0:
        break
    found += 1
    total += p
    pos = p + 1
accents = 0
for i in range(len(s)):
    if s[i] == "é":
        accents += 1
ells = 0
for i in range(len(s)):
    if s[i] == "l":
        ells += 1
words = 0
i = 0
while i + 6 <= len(s):
    if s[i:i + 5] == "héllo":
        words += 1
    i += 6
t = "hëllo " * n
differ = 0
for k in range(len(s)):
    if s[k] != t[k]:
        differ += 1
print(found, total, accents, ells, words, differ)
