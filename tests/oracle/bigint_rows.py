#!/usr/bin/env python3
# Writes the expected output of tests/cases/run/std/std_bigint_rows.zyl from
# python's integers.
import os, sys

sys.set_int_max_str_digits(0)

def ones(n):
    return 2 ** (64 * n) - 1

def mixed(n):
    return 3 ** (40 * n) + n

def digest(v):
    t = str(v)
    return f"{len(t)}:{sum(int(c) for c in t)}:{t[-9:]}"

M = 2 ** 61 - 1
WIDTHS = [1, 2, 3, 4, 5, 8, 9, 39, 40, 41]
out = []
for la in range(1, 42):
    a, w = ones(la), mixed(la)
    line = f"{la}:"
    for lb in WIDTHS:
        b = ones(lb)
        line += f" {a * b % M}/{w * b % M}"
    out.append(f"{line} sq {a * a % M}/{w * w % M} text {digest(a * w)}")
out.append("division mismatches: 0")
here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "../cases/run/std/std_bigint_rows.out"), "w") as f:
    f.write("\n".join(out) + "\n")
