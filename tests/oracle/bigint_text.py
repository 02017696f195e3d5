#!/usr/bin/env python3
# Writes the expected output of tests/cases/run/std/std_bigint_text.zyl from
# python's integers: decimal text around the edges of nineteen-digit chunks
# (chunks of all nines, chunks with leading zeros, a top chunk above 2^63),
# of the leaf size and of the power splits, and quotients of words divided
# by a divisor whose top word is the smallest or the largest one with its
# top bit set, with div_rem beside `/` and `%`.
import os, sys

sys.set_int_max_str_digits(0)

def tdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q

def mark(t):
    # Length, then the digits weighted by their place: a wrong digit
    # anywhere shows.
    h = 0
    for i, c in enumerate(t):
        if c != '-':
            h = (h + (i + 1) * (ord(c) - 48)) % 1000000007
    return f"{len(t)}:{h}"

def show(v):
    t = str(v)
    return t if len(t) <= 60 else mark(t)

T = 10 ** 19
texts = []
for k in [1, 2, 3, 4, 8, 15, 16, 17, 31, 32, 33]:
    p = 10 ** (19 * k)
    texts += [p - 1, p, p + 1, -p, (T - 1) * p + 1, p * 12345 + 10 ** (19 * k // 2)]
for n in [1, 14, 15, 16, 30, 31, 32, 33, 64, 161, 330]:
    texts += [2 ** (64 * n) - 1, 2 ** (64 * n), -(2 ** (64 * n) + 1)]
texts += [2 ** 63, 2 ** 63 - 1, T - 1, 7 ** 8000, -(3 ** 20000)]

W = 2 ** 64
divs = [
    (W ** 3 - 1, 2 ** 127 + 1), (W ** 3 - 1, W ** 2 - 1), (2 ** 200, W - 1), (10 ** 40, 2 ** 63),
    ((W - 1) * W ** 2 + 5, (W - 1) * W + W - 1), (W ** 5 - W ** 3, 2 ** 63 * W + 1),
    (-(W ** 4 + 7), 2 ** 63), (T ** 6 - 1, T ** 2), (3 ** 4000, 2 ** 63 * W ** 20 + W - 1),
]

out = [f"text {i}: {show(v)}" for i, v in enumerate(texts)]
for i, (a, b) in enumerate(divs):
    q = tdiv(a, b)
    out.append(f"div {i}: {show(q)} {show(a - q * b)}")
here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "..", "cases", "run", "std", "std_bigint_text.out"), "w") as f:
    f.write("\n".join(out) + "\n")
