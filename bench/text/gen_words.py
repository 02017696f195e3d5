# The word count's text: words of 1 to 12 letters from a vocabulary of 30000,
# half of them from its first 300, 12 to a line; the same text on every run.
# Usage: python3 gen_words.py MEGABYTES OUT
import sys
mb, path = int(sys.argv[1]), sys.argv[2]
seed = 12345
def rnd():
    global seed
    seed = seed * 16807 % 2147483647
    return seed
letters = "abcdefghijklmnopqrstuvwxyz"
vocab = ["".join(letters[rnd() % 26] for _ in range(1 + rnd() % 12)) for _ in range(30000)]
out, size = [], 0
while size < mb * 1000000:
    line = " ".join(vocab[rnd() % 300] if rnd() % 2 else vocab[rnd() % 30000] for _ in range(12))
    out.append(line)
    size += len(line) + 1
with open(path, "w") as f:
    f.write("\n".join(out) + "\n")
