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

# Past the schoolbook sizes: Karatsuba products (balanced and lopsided),
# divisors whose top limb is 999999999 (no scaling), quotient estimates that
# overshoot and need the divisor added back. Long results print as their
# length, digit sum and ends.
ADD_BACK = [(1000000000000000000000000001, 500000000000000000999999999),
            (1999999998000000001999999998000000000999999999999999999, 999999998000000001999999999),
            (137358029000000000500000000000000000500000000, 500000000000000001999999998999999998)]

def digest(v):
    t = str(v)
    if len(t) <= 40:
        return t
    return f"{len(t)} digits, sum {sum(int(c) for c in t if c != '-')}, {t[:12]}...{t[-12:]}"

A = 7**1500
B = 3**900 - 1
C = 10**450 - 1
D = 2**3000 + 12345
large = []
for name, v in [("A*B", A * B), ("A*A", A * A), ("A*C", A * C), ("D*B", D * B), ("C*C", C * C),
                ("-A*D", -A * D), ("A/B", tdiv(A, B)), ("A%B", trem(A, B)),
                ("(A*A+D)/A", tdiv(A * A + D, A)), ("(A*A+D)%A", trem(A * A + D, A)),
                ("A/C", tdiv(A, C)), ("A%C", trem(A, C)), ("D/-B", tdiv(D, -B)), ("D%-B", trem(D, -B)),
                ("C*C/C", tdiv(C * C, C)), ("10^900/C", tdiv(10**900, C)), ("10^900%C", trem(10**900, C))]:
    large.append(f"{name}: {digest(v)}")
for a, b in ADD_BACK:
    large.append(f"{a} / {b}: {tdiv(a, b)} {trem(a, b)}")

src = f'''# bigint against python's integers past the schoolbook sizes (expected
# output made by tests/oracle/bigint_cases.py): Karatsuba products, divisors
# used unscaled, quotient limbs that need the divisor added back.
fn big(t str) bigint.BigInt
    bigint.parse(t) else bigint.zero()

fn digest(v bigint.BigInt) str
    t := v.to_text()
    if t.len() <= 40
        return t
    mut sum := 0
    for c in t.chars()
        if c != '-'
            sum += c.code() - '0'.code()
    "{{t.len()}} digits, sum {{sum}}, {{t.slice(0, 12)}}...{{t.slice(t.len() - 12, t.len())}}"

fn main()
    a := bigint.from_int(7).pow(1500)
    b := bigint.from_int(3).pow(900) - bigint.from_int(1)
    c := bigint.from_int(10).pow(450) - bigint.from_int(1)
    d := bigint.from_int(2).pow(3000) + bigint.from_int(12345)
    e := bigint.from_int(10).pow(900)
    rows := [("A*B", a * b), ("A*A", a * a), ("A*C", a * c), ("D*B", d * b), ("C*C", c * c), ("-A*D", -a * d), ("A/B", a / b), ("A%B", a % b), ("(A*A+D)/A", (a * a + d) / a), ("(A*A+D)%A", (a * a + d) % a), ("A/C", a / c), ("A%C", a % c), ("D/-B", d / -b), ("D%-B", d % -b), ("C*C/C", c * c / c), ("10^900/C", e / c), ("10^900%C", e % c)]
    for r in rows
        print("{{r.0}}: {{digest(r.1)}}")
    pairs := [{", ".join(f'("{a}", "{b}")' for a, b in ADD_BACK)}]
    for p in pairs
        x := big(p.0)
        y := big(p.1)
        print("{{x}} / {{y}}: {{x / y}} {{x % y}}")
'''
open(os.path.join(here, "std_bigint_large.zyl"), "w").write(src)
open(os.path.join(here, "std_bigint_large.out"), "w").write("\n".join(large) + "\n")
