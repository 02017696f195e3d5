#!/usr/bin/env python3
"""Writes the character-class tables of zyl from the Unicode character database.

    python3 compiler/host/gen_unicode.py            # rewrites compiler/host/unicode_tables.inc
    python3 compiler/host/gen_unicode.py --zyl      # rewrites compiler/rt/native/unicode.zyl

Letters are the general categories Lu, Ll, Lt, Lm and Lo; upper-case
characters are the category Lu. Both cover code points from U+0080 up (ASCII
is decided by comparisons). The input is UnicodeData.txt (Debian: the
unicode-data package); give another path as UNICODE_DATA=PATH.

The runtime stores the same ranges as text literals of 3-character base-91
numbers, 6 characters a range, so the compiler and the runtime answer from
one source. `--zyl` writes them with what only the runtime needs: the
lower-case characters (Ll), the simple case mappings as runs (start, count,
stride, folded delta; 12 characters a run) and the unconditional mappings of
SpecialCasing.txt to several characters (source, count, three targets; 13
characters an entry).
"""
import os
import re
import sys

DATA = os.environ.get("UNICODE_DATA", "/usr/share/unicode/UnicodeData.txt")
SPECIAL = os.environ.get("SPECIAL_CASING", os.path.join(os.path.dirname(DATA), "SpecialCasing.txt"))
HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "unicode_tables.inc")
ZYL_OUT = os.path.join(HERE, "..", "rt", "native", "unicode.zyl")


def unicode_version(path):
    readme = os.path.join(os.path.dirname(path), "ReadMe.txt")
    try:
        with open(readme, encoding="utf-8") as f:
            m = re.search(r"Version (\d+\.\d+\.\d+)", f.read())
            if m:
                return m.group(1)
    except OSError:
        pass
    sys.exit("gen_unicode: cannot tell the Unicode version of " + path + " (no ReadMe.txt beside it)")


def simple_maps(path, field):
    """Code point -> its simple case mapping (field 12 upper, 13 lower), from U+0080 up."""
    out = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            cols = line.rstrip("\n").split(";")
            if len(cols) > field and cols[field]:
                c = int(cols[0], 16)
                if c >= 0x80:
                    out[c] = int(cols[field], 16)
    return out


def runs(maps):
    """Runs of code points start + j * stride that all move by one delta; the
    spans of the runs never overlap, so a lookup needs only the run before."""
    out = []
    for c in sorted(maps):
        d = maps[c] - c
        if out:
            r = out[-1]
            start, count, stride, delta = r
            if delta == d and count == 1 and c - start <= 2:
                r[1], r[2] = 2, c - start
                continue
            if delta == d and count > 1 and c == start + count * stride:
                r[1] += 1
                continue
        out.append([c, 1, 1, d])
    return out


def fold(d):
    return 2 * d if d >= 0 else -2 * d - 1


def specials(path, column):
    """Unconditional mappings to several characters (column 3 upper, 1 lower)."""
    out = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#")[0].strip()
            if not line:
                continue
            cols = [x.strip() for x in line.split(";")]
            if len(cols) > 5 and cols[4]:
                continue  # a condition (final sigma, a language)
            c = int(cols[0], 16)
            to = [int(x, 16) for x in cols[column].split()]
            if c >= 0x80 and len(to) > 1:
                out.append((c, to))
    return sorted(out)


def categories(path):
    """Code point -> general category; the First/Last pairs of the file stand for whole blocks."""
    cats = {}
    with open(path, encoding="utf-8") as f:
        rows = [line.rstrip("\n").split(";") for line in f if line.strip()]
    i = 0
    while i < len(rows):
        code, name, cat = int(rows[i][0], 16), rows[i][1], rows[i][2]
        if name.endswith(", First>"):
            last = int(rows[i + 1][0], 16)
            for c in range(code, last + 1):
                cats[c] = cat
            i += 2
            continue
        cats[code] = cat
        i += 1
    return cats


def ranges(cats, wanted):
    out = []
    for c in sorted(cats):
        if c < 0x80 or cats[c] not in wanted:
            continue
        if out and out[-1][1] == c - 1:
            out[-1][1] = c
        else:
            out.append([c, c])
    return out


def cpp_table(name, rs):
    cells = ["{0x%X, 0x%X}," % (a, b) for a, b in rs]
    lines = []
    for k in range(0, len(cells), 5):
        lines.append("    " + " ".join(cells[k:k + 5]))
    return "static const char32_t %s[][2] = {\n%s\n};\n" % (name, "\n".join(lines))


# The 91 digits: printable ASCII without the double quote, the backslash and the braces.
DIGITS = [chr(c) for c in range(0x20, 0x7F) if chr(c) not in '"\\{}']


def packed(rs):
    def num(v):
        assert v < 91 ** 3
        return DIGITS[v // 8281] + DIGITS[v // 91 % 91] + DIGITS[v % 91]
    return "".join(num(a) + num(b) for a, b in rs)


def num3(v):
    assert 0 <= v < 91 ** 3
    return DIGITS[v // 8281] + DIGITS[v // 91 % 91] + DIGITS[v % 91]


def packed_runs(rs):
    return "".join(num3(a) + num3(n) + num3(s) + num3(fold(d)) for a, n, s, d in rs)


def packed_specials(es):
    out = []
    for c, to in es:
        assert 1 <= len(to) <= 3
        out.append(num3(c) + DIGITS[len(to)] + "".join(num3(t) for t in to + [0] * (3 - len(to))))
    return "".join(out)


def zyl_file(version, tables):
    head = ("# Generated by compiler/host/gen_unicode.py from the Unicode %s character database; do not edit.\n"
            "# Tables of 3-character base-91 numbers, sorted by their first number, from U+0080 up.\n" % version)
    fns = []
    for name, about, text in tables:
        fns.append("\n# %s\nfn %s() str\n    \"%s\"\n" % (about, name, text))
    return head + "".join(fns)


def main():
    version = unicode_version(DATA)
    cats = categories(DATA)
    letters = ranges(cats, {"Lu", "Ll", "Lt", "Lm", "Lo"})
    upper = ranges(cats, {"Lu"})
    if "--zyl" in sys.argv[1:]:
        lower = ranges(cats, {"Ll"})
        up_runs = runs(simple_maps(DATA, 12))
        low_runs = runs(simple_maps(DATA, 13))
        sp_up = specials(SPECIAL, 3)
        sp_low = specials(SPECIAL, 1)
        tables = [
            ("letter_ranges", "Letters (Lu Ll Lt Lm Lo): %d ranges of first and last." % len(letters), packed(letters)),
            ("upper_ranges", "Upper case (Lu): %d ranges." % len(upper), packed(upper)),
            ("lower_ranges", "Lower case (Ll): %d ranges." % len(lower), packed(lower)),
            ("upper_runs", "Simple upper-case mapping: %d runs." % len(up_runs), packed_runs(up_runs)),
            ("lower_runs", "Simple lower-case mapping: %d runs." % len(low_runs), packed_runs(low_runs)),
            ("special_upper", "Upper case to several characters: %d entries." % len(sp_up), packed_specials(sp_up)),
            ("special_lower", "Lower case to several characters: %d entries." % len(sp_low), packed_specials(sp_low)),
        ]
        with open(ZYL_OUT, "w", encoding="utf-8") as f:
            f.write(zyl_file(version, tables))
        return
    text = (
        "// Generated by compiler/host/gen_unicode.py from UnicodeData.txt of Unicode %s; do not edit.\n"
        "// Sorted, disjoint ranges (first and last code point) from U+0080 up.\n"
        "\n"
        "// Letters: the general categories Lu, Ll, Lt, Lm and Lo.\n"
        "%s"
        "\n"
        "// Upper-case letters: the general category Lu.\n"
        "%s" % (version, cpp_table("LETTER_RANGES", letters), cpp_table("UPPER_RANGES", upper))
    )
    with open(OUT, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
