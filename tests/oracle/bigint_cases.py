#!/usr/bin/env python3
# Writes tests/cases/run/std/std_bigint.zyl and its expected output from
# python's integers, with `/` and `%` rounded toward zero as int's are.
import os, random

def tdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q

def trem(a, b):
    return a - tdiv(a, b) * b

rng = random.Random(76)
VALUES = [0, 1, -1, 7, -7, 999999999, 1000000000, -1000000001, 2**63 - 1, -2**63,
          10**18, 123456789012345678901234567890, -(2**100), 10**27 + 10**9 - 1,
          rng.randrange(10**40), -rng.randrange(10**55)]
POWS = [(2, 200), (-3, 101), (0, 0), (10, 27), (-1, 7), (999999999, 3), (7, 1)]
PARSES = ["007", "-0", "+5", "", "-", "1_000", " 1", "12a", "-000000000123456789012",
          "340282366920938463463374607431768211456"]
TO_INT = [2**63 - 1, -2**63, 2**63, -2**63 - 1, 10**30, 0, -5]

FROM_INT = [0, -1, 999999999, -1000000000, 2**63 - 1, -2**63]

def sym(a, b):
    return "<" if a < b else ">" if a > b else "="

out = []
for a in VALUES:
    for b in VALUES:
        line = f"{a} {b}: {a + b} {a - b} {a * b} {sym(a, b)}"
        if b != 0:
            line += f" {tdiv(a, b)} {trem(a, b)}"
        out.append(line)
for b, e in POWS:
    out.append(f"{b}^{e} = {b ** e}")
for t in PARSES:
    try:
        v = int(t) if t.lstrip("+-").isdigit() and t.count("-") + t.count("+") <= 1 and "_" not in t and t.strip() == t else None
    except ValueError:
        v = None
    out.append(f"parse {t!r}: {'none' if v is None else v}")
for v in TO_INT:
    out.append(f"to_int {v}: {v if -2**63 <= v < 2**63 else 'none'}")
for v in FROM_INT:
    out.append(f"from_int {v}")

def lit(v):
    return f'big("{v}")'

src = f'''# bigint against python's integers (expected output made by
# tests/oracle/bigint_cases.py): signs, zero, carries and borrows across limbs,
# long division by numbers of one and of many limbs, rounding toward zero.
fn big(t str) bigint.BigInt
    bigint.parse(t) else bigint.zero()

fn sym(a bigint.BigInt, b bigint.BigInt) str
    if a < b then "<" elif a > b then ">" else "="

fn main()
    values := [{", ".join(lit(v) for v in VALUES)}]
    for a in values
        for b in values
            mut line := "{{a}} {{b}}: {{a + b}} {{a - b}} {{a * b}} {{sym(a, b)}}"
            if not b.is_zero()
                line = "{{line}} {{a / b}} {{a % b}}"
            print(line)
    pows := [{", ".join(f"({lit(b)}, {e})" for b, e in POWS)}]
    for p in pows
        print("{{p.0}}^{{p.1}} = {{p.0.pow(p.1)}}")
    parses := [{", ".join('"' + t + '"' for t in PARSES)}]
    for t in parses
        shown := if r := bigint.parse(t) then r.to_text() else "none"
        print("parse '{{t}}': {{shown}}")
    to_ints := [{", ".join(lit(v) for v in TO_INT)}]
    for v in to_ints
        shown := if n := v.to_int() then "{{n}}" else "none"
        print("to_int {{v}}: {{shown}}")
    for n in [{", ".join(str(v) if v != -2**63 else "-9223372036854775807 - 1" for v in FROM_INT)}]
        print("from_int {{bigint.from_int(n)}}")
'''
here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cases", "run", "std")
open(os.path.join(here, "std_bigint.zyl"), "w").write(src)
open(os.path.join(here, "std_bigint.out"), "w").write("\n".join(out) + "\n")
