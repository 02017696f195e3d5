#!/usr/bin/env python3
# Writes the expected output of tests/cases/run/std/std_bigint_splits.zyl
# from python's integers: decimal text of values just below, at and above
# the leaf size and twice it, with a power of ten's remainder zero, and
# quotients whose divisor or quotient is just below, at or above the size
# where division turns recursive, with the remainder 0 or the divisor less
# one.
import os, sys

sys.set_int_max_str_digits(0)

def mark(t):
    # Length, then the digits weighted by their place.
    return f"{len(t)}:{sum((i + 1) * (ord(c) - 48) for i, c in enumerate(t) if c != '-') % 1000000007}"

W = 2 ** 64
out = []
for n in [23, 24, 25, 47, 48, 49, 97]:
    for v in [W ** n - 1, 3 ** (40 * n), 10 ** (19 * n), 10 ** (19 * n) * 7 + 10 ** (19 * n // 2)]:
        out.append(f"text {n}: {mark(str(v))}")
for d in [239, 240, 241]:
    # Top bit clear (shifted before the division) and set.
    for b in [(W ** d - 1) // 3 * 2 + 12345, W ** d - 3 ** (20 * d)]:
        for qn in [239, 240, 241, 500]:
            for q, r in [(W ** qn + 5, 0), (W ** qn - 1, b - 1)]:
                a = b * q + r
                out.append(f"div {d} {qn}: {mark(str(a // b))} {mark(str(a % b))}")
here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "..", "cases", "run", "std", "std_bigint_splits.out"), "w") as f:
    f.write("\n".join(out) + "\n")
