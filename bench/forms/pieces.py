import sys
n = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
text = "alpha beta gamma delta epsilon " * n
parts = []
cur = ""
for c in text:
    if c == " ":
        parts.append(cur)
        cur = ""
    else:
        cur += c
print(len(parts), sum(len(p) for p in parts))
