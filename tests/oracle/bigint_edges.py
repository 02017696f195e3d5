#!/usr/bin/env python3
# Writes the expected output of tests/cases/run/std/std_bigint_edges.zyl from
# python's integers, with `/` and `%` rounded toward zero as int's are.
import os, sys

sys.set_int_max_str_digits(0)

def tdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q

def ones(n):
    return 2 ** (64 * n) - 1

VALUES = [0, ones(1), 2 ** 64, ones(2), ones(3), -ones(3), ones(40), -(2 ** (64 * 40)), ones(41),
          ones(170), -ones(170), ones(350), 2 ** (64 * 350)]

def digest(v):
    t = str(v)
    return f"{len(t)}:{sum(int(c) for c in t if c != '-')}:{t[-9:]}"

out = []
for i, a in enumerate(VALUES):
    for j, b in enumerate(VALUES):
        line = f"{i} {j}: {digest(a + b)} {digest(a - b)} {digest(a * b)}"
        if b != 0:
            q = tdiv(a, b)
            line += f" {digest(q)} {digest(a - q * b)}"
        out.append(line)
here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "..", "cases", "run", "std", "std_bigint_edges.out"), "w") as f:
    f.write("\n".join(out) + "\n")
