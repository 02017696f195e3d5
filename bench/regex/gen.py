# The text of the library workloads: lines of words (a few of them outside
# ASCII) with one e-mail address and one date each, about MEGABYTES megabytes.
# Usage: python3 gen.py OUT MEGABYTES
import random
import sys

random.seed(11)
words = ["the", "Running", "of", "data", "Singing", "and", "regex", "Bringing", "x", "linear",
         "matching", "Thing", "time", "zyl", "automaton", "Waiting", "state", "ring", "kingdom",
         "café", "naïve", "Zürich"]
size = int(sys.argv[2]) * 1000 * 1000
out, n = [], 0
while n < size:
    ws = [random.choice(words) for _ in range(8)]
    mail = "%s%d@%s.%s" % (random.choice(words), random.randrange(100), random.choice(words),
                           random.choice(["com", "org", "net"]))
    ws.insert(random.randrange(9), mail)
    date = "%d-%02d-%02d" % (random.randrange(1990, 2030), random.randrange(1, 13), random.randrange(1, 29))
    ws.insert(random.randrange(10), date)
    line = " ".join(ws) + ".\n"
    out.append(line)
    n += len(line)
with open(sys.argv[1], "w") as f:
    f.write("".join(out))
