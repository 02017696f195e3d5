# Chemical formulas parsed into element counts (groups in round and square
# brackets, hydrates after a dot, "CuSO4.5H2O"), weighed by a table of
# atomic masses, and equations balanced by integer Gaussian elimination
# over the element-by-compound matrix: a unique balance has a null space of
# one dimension, scaled to the smallest whole coefficients. A table of
# known reactions, some formulas that are wrong, then every combustion of
# CxHyOz for a range of x, y and z, some of which can't be balanced with
# positive coefficients.
import sys


class FormulaError(Exception):
    def __init__(self, text, at, why):
        self.text, self.at, self.why = text, at, why


class Parser:
    def __init__(self, text):
        self.cs, self.i, self.text = text, 0, text

    def fail(self, why):
        return FormulaError(self.text, self.i, why)

    def number(self):
        n, some = 0, False
        while self.i < len(self.cs) and self.cs[self.i].isdigit():
            n = n * 10 + ord(self.cs[self.i]) - ord("0")
            self.i += 1
            some = True
        return n if some else 1

    def group(self, masses, counts, times):
        while self.i < len(self.cs):
            c = self.cs[self.i]
            if c in ")].":
                return
            if c in "([":
                close = ")" if c == "(" else "]"
                self.i += 1
                inner = {}
                self.group(masses, inner, 1)
                if self.i >= len(self.cs) or self.cs[self.i] != close:
                    raise self.fail(close + " expected")
                self.i += 1
                k = self.number()
                for e, n in inner.items():
                    counts[e] = counts.get(e, 0) + n * k * times
            elif c.isupper():
                sym = c
                self.i += 1
                while self.i < len(self.cs) and self.cs[self.i].islower():
                    sym += self.cs[self.i]
                    self.i += 1
                if sym not in masses:
                    self.i -= len(sym)
                    raise self.fail("no element " + sym)
                k = self.number()
                counts[sym] = counts.get(sym, 0) + k * times
            else:
                raise self.fail("unexpected " + c)


def parse_formula(text, masses):
    p = Parser(text)
    counts = {}
    while True:
        k = p.number()
        p.group(masses, counts, k)
        if p.i >= len(p.cs):
            break
        if p.cs[p.i] != ".":
            raise p.fail("unmatched " + p.cs[p.i])
        p.i += 1
    if not counts:
        raise p.fail("empty formula")
    return counts


def mass(counts, masses):
    m = 0.0
    for e in sorted(counts):
        m += masses[e] * float(counts[e])
    return m


def gcd(a, b):
    a, b = abs(a), abs(b)
    while b:
        a, b = b, a % b
    return a


def quot(a, b):
    # division that truncates, as the other twins' ints do
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


def reduce(row):
    g = 0
    for v in row:
        g = gcd(g, v)
    if g > 1:
        for j in range(len(row)):
            row[j] = quot(row[j], g)


def balance(lhs, rhs):
    elems = set()
    for f in lhs + rhs:
        elems.update(f)
    n = len(lhs) + len(rhs)
    m = [[f.get(e, 0) for f in lhs] + [-f.get(e, 0) for f in rhs] for e in sorted(elems)]
    pivots = []
    r = 0
    for col in range(n):
        p = r
        while p < len(m) and m[p][col] == 0:
            p += 1
        if p == len(m):
            continue
        m[r], m[p] = m[p], m[r]
        for i in range(len(m)):
            if i != r and m[i][col] != 0:
                a, b = m[r][col], m[i][col]
                m[i] = [m[i][j] * a - m[r][j] * b for j in range(n)]
                reduce(m[i])
        pivots.append(col)
        r += 1
    if n - r != 1:
        return None
    free = 0
    while free in pivots:
        free += 1
    l = 1
    for k in range(r):
        a = abs(m[k][pivots[k]])
        l = quot(l, gcd(l, a)) * a
    x = [0] * n
    x[free] = l
    for k in range(r):
        x[pivots[k]] = quot(-m[k][free] * l, m[k][pivots[k]])
    reduce(x)
    if x[0] < 0:
        x = [-v for v in x]
    if any(v <= 0 for v in x):
        return None
    return x


def side(fs, cs):
    return " + ".join(f if c == 1 else "%d%s" % (c, f) for f, c in zip(fs, cs))


def equation(text, masses):
    left, right = text.split(" -> ")
    lf, rf = left.split(" + "), right.split(" + ")
    lhs = [parse_formula(f, masses) for f in lf]
    rhs = [parse_formula(f, masses) for f in rf]
    x = balance(lhs, rhs)
    if x is None:
        return text + ": no single balance"
    weight = 0.0
    for f, c in zip(lhs, x[: len(lf)]):
        weight += mass(f, masses) * float(c)
    return "%s -> %s (%.3f g each side)" % (side(lf, x[: len(lf)]), side(rf, x[len(lf):]), weight)


def main():
    masses = {"H": 1.008, "He": 4.0026, "C": 12.011, "N": 14.007, "O": 15.999, "Na": 22.99, "Mg": 24.305, "Al": 26.982, "Si": 28.085, "P": 30.974, "S": 32.06, "Cl": 35.45, "K": 39.098, "Ca": 40.078, "Cr": 51.996, "Mn": 54.938, "Fe": 55.845, "Cu": 63.546, "Zn": 65.38, "Ag": 107.87, "I": 126.9, "Ba": 137.33, "Pb": 207.2}
    for f in ["H2O", "Ca(OH)2", "K4[Fe(CN)6]", "CuSO4.5H2O", "Al2(SO4)3", "Mg3(PO4)2", "C6H12O6", "Xy2O", "Ca(OH2", "H2O)", "3", "Na+Cl"]:
        try:
            counts = parse_formula(f, masses)
        except FormulaError as e:
            print("%s: at %d, %s" % (f, e.at, e.why))
            continue
        parts = [e if counts[e] == 1 else "%s%d" % (e, counts[e]) for e in sorted(counts)]
        print("%s: %s, %.3f g/mol" % (f, " ".join(parts), mass(counts, masses)))
    for eq in ["H2 + O2 -> H2O", "Fe + O2 -> Fe2O3", "KMnO4 + HCl -> KCl + MnCl2 + H2O + Cl2", "K4[Fe(CN)6] + KMnO4 + H2SO4 -> KHSO4 + Fe2(SO4)3 + MnSO4 + HNO3 + CO2 + H2O", "Cu + HNO3 -> Cu(NO3)2 + NO + NO2 + H2O", "C6H12O6 + O2 -> CO2 + H2O", "Al + CuSO4.5H2O -> Al2(SO4)3 + Cu + H2O", "H2O -> H2O2", "Pb(NO3)2 + KI -> PbI2 + KNO3"]:
        try:
            print(equation(eq, masses))
        except FormulaError as e:
            print("%s: %s" % (eq, e.why))
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 140
    balanced = refused = total = 0
    heaviest, top = "", 0.0
    for x in range(1, n + 1):
        for y in range(0, 2 * x + 3):
            for z in range(5):
                fuel = "C%d" % x + ("H%d" % y if y > 0 else "") + ("O%d" % z if z > 0 else "")
                eq = fuel + " + O2 -> CO2 + H2O"
                lhs = [parse_formula(fuel, masses), parse_formula("O2", masses)]
                rhs = [parse_formula("CO2", masses), parse_formula("H2O", masses)]
                c = balance(lhs, rhs)
                if c is None:
                    refused += 1
                    continue
                balanced += 1
                total += sum(c)
                w = mass(lhs[0], masses) * float(c[0])
                if w > top:
                    top = w
                    heaviest = equation(eq, masses)
    print("combustions: %d balanced, %d refused, coefficients sum %d" % (balanced, refused, total))
    print("heaviest: %s" % heaviest)


main()
