# The text of once.zyl: LINES lines of about 100 ASCII bytes of words,
# numbers, ranges and dates. Usage: python3 once_gen.py OUT LINES
import random
import sys

random.seed(5)
words = ["Running", "data", "7-12", "the", "Thing", "of", "2024-05-01", "zyl", "Waiting", "x1",
         "item-42", "Singing", "state", "kingdom", "matching", "ring"]
with open(sys.argv[1], "w") as f:
    for i in range(int(sys.argv[2])):
        line = str(i)
        while len(line) < 96:
            line += " " + random.choice(words)
        f.write(line + "\n")
