# The three inputs of utf8_repair.sh, MB megabytes each: random bytes,
# valid text of 1- to 4-byte characters, ASCII. Seeded, so every run
# measures the same bytes.
import random, sys
mb, out = int(sys.argv[1]), sys.argv[2]
n = mb * 1000000
r = random.Random(52)
open(out + "/random.bin", "wb").write(r.randbytes(n))
chars = "zyl text: é ß ж ä Ω 漢字 かな 한 € 𝄞 😀 \n"
words = [chars[i:i + 5] for i in range(len(chars) - 5)]
s = []
size = 0
while size < n:
    w = r.choice(words)
    s.append(w)
    size += len(w.encode())
open(out + "/multi.txt", "wb").write("".join(s).encode()[:n].decode("utf-8", "ignore").encode())
line = "the quick brown fox jumps over the lazy dog 0123456789\n"
open(out + "/ascii.txt", "wb").write((line * (n // len(line) + 1))[:n].encode())
