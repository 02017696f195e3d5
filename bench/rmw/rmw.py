# The twin of rmw.zyl: the same forms, written as a Python user would.
import sys


class Bag:
    def __init__(self):
        self.items = []


def field(n):
    b = Bag()
    for i in range(n):
        xs = b.items
        xs.append(i)
        b.items = xs
    return len(b.items)


def element(n):
    grid = [[] for _ in range(3)]
    for i in range(n):
        row = grid[i % 3]
        row.append(i)
        grid[i % 3] = row
    return len(grid[0])


def entry(n):
    m = {0: []}
    for i in range(n):
        g = m[0]
        g.append(i)
        m[0] = g
    return len(m[0])


def get_else(n):
    m = {}
    for i in range(n):
        g = m.get(i % 7, [])
        g.append(i)
        m[i % 7] = g
    return len(m[0])


def group(n):
    depts = ["eng", "ops", "sales", "hr", "legal", "research", "support"]
    groups = {}
    for i in range(n):
        d = depts[i * 7919 % 7]
        if d in groups:
            g = groups[d]
            g.append(i)
            groups[d] = g
        else:
            groups[d] = [i]
    return len(groups["eng"])


def append(n):
    s = ""
    for i in range(n):
        s += "ab"
    return len(s)


# `t = f"{t}{x}"` copies t each time in CPython; `+=` grows it in place.
def interp(n):
    t = ""
    for i in range(n):
        t += f"{i % 10}"
    return len(t)


form, n = sys.argv[1], int(sys.argv[2])
forms = {"field": field, "element": element, "entry": entry, "get_else": get_else, "group": group, "append": append}
print(form, forms.get(form, interp)(n))
