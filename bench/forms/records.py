import sys

class Bag:
    def __init__(self, name):
        self.name = name
        self.count = 0
        self.items = []

n = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
bags = [Bag("bag%d" % i) for i in range(10)]
for step in range(n):
    i = step % 10
    b = bags[i]
    b.items.append(step)
    b.count += 1
    bags[i] = b
total = sum(b.count for b in bags)
last = sum(b.items[-1] for b in bags)
print(total, last)
