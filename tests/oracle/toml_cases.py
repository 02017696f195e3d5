#!/usr/bin/env python3
# Writes tests/cases/run/std/std_toml.zyl and its expected output: the values
# of the documents that read as python's tomllib reads them, the messages of
# those it refuses (tomllib must refuse them too), and the few places where
# toml.parse refuses what tomllib takes.
import datetime, os, sys, tomllib
from zyl_text import lit, num, quote, SHOW, write_seeds

GOOD = [
    # Keys: bare, quoted, dotted, with spaces around the dots; comments.
    'a = 1\nb_c-d = 2 # trailing\n"q k" = 3\n\'lit.k\' = 4\n"" = 5\n# a comment\n  x . y . "z w" = 6\n',
    '1234 = "digits key"\n3.14 = "dotted digits"\n',
    # Tables, implicit super-tables, dotted keys into sub-tables.
    '[a.b.c]\nx = 1\n[a]\ny = 2\n[a.b]\nz = 3\n',
    '[fruit]\napple.color = "red"\napple.taste.sweet = true\n[fruit.apple.texture]\nsmooth = true\n',
    '[ x . "y" ]\n[x.y.z]\n',
    # Arrays of tables, with sub-tables and nested arrays of tables.
    '[[fruits]]\nname = "apple"\n[fruits.physical]\ncolor = "red"\n[[fruits.varieties]]\nname = "red delicious"\n[[fruits.varieties]]\nname = "granny smith"\n[[fruits]]\nname = "banana"\n[[fruits.varieties]]\nname = "plantain"\n',
    # Inline tables and arrays over several lines, trailing comma, comments.
    'point = { x = 1, y = 2, z.w = 3 }\nempty = {}\nnested = { a = { b = [1, { c = 2 }] } }\n',
    'a = [\n  1, # one\n  2,\n  # between\n  3,\n]\nb = []\nc = [ [1, 2], ["x", \'y\'], [{a = 1}] ]\nmixed = [1, "two", 3.0, true]\n',
    # Basic strings and their escapes.
    's = "tab\\there \\"q\\" back\\\\slash \\b\\f\\n\\r \\u00e9 \\U0001F600 /"\n',
    'lit = \'C:\\Users\\x "no escapes"\'\n',
    # Multi-line strings: first line end dropped, line-ending backslash,
    # quotes before the closing ones, CRLF read as LF.
    's1 = """\nRoses are red\nViolets are blue"""\ns2 = """one \\\n    two \\\n\n   three"""\ns3 = """""a""b"""""\n',
    "l1 = '''\nfirst\n  second\\n'''\nl2 = ''''That,' she said'''\nl3 = '''''x'''''\n",
    'crlf = """a\r\nb"""\r\nk = 1\r\n',
    # Integers in every base, with underscores and signs.
    'a = +99\nb = -17\nc = 0\nd = +0\ne = -0\nf = 1_000_000\ng = 0xDEAD_beef\nh = 0o755\ni = 0b1101_0110\nj = 9007199254740992\nk = -9007199254740992\n',
    'p = 999999999999999\nq = -99999999999999\nr = +99999999999999\ns = 1234567890123456\nt = 10.25\nu = 0.5\nv = 5\n[w]\nx = 1\ny.z = 2\n',
    # Floats, exponents, specials.
    'a = 3.1415\nb = -0.01\nsign = +1.5\nc = 5e+22\nd = 1e06\ne = -2E-2\nf = 6.626e-34\ng = 224_617.445_991\nh = 1e1_0\ni = 0.0\nj = -0.0\nk = 1.7976931348623157e308\n',
    'a = inf\nb = +inf\nc = -inf\nd = nan\ne = +nan\nf = -nan\n',
    'yes = true\nno = false\n',
    # Dates and times (kept as text).
    'odt1 = 1979-05-27T07:32:00Z\nodt2 = 1979-05-27T00:32:00-07:00\nodt3 = 1979-05-27T00:32:00.999999+05:30\nodt4 = 1979-05-27 07:32:00z\nldt = 1979-05-27t07:32:00\nld = 2000-02-29\nlt1 = 07:32:00\nlt2 = 00:32:00.999999\nin_array = [1979-05-27, 07:32:00]\n',
    # An empty document, a byte-order mark, white space only.
    '',
    '  \t\n# only a comment\n\n',
]

# Texts that tomllib refuses too, with the message toml.parse gives.
BAD = [
    ('a = 1\na = 2\n', "line 2, column 1: the key a is defined twice"),
    ('a.b = 1\na.b = 2\n', "line 2, column 3: the key a.b is defined twice"),
    ('a = 1\na.b = 2\n', "line 2, column 1: a is already a value; a dotted key can't add to it"),
    ('[a]\nx = 1\n[a]\ny = 2\n', "line 3, column 2: table [a] is defined twice"),
    ('[a.b]\n[a]\nb = 1\n', "line 3, column 1: the key a.b is defined twice"),
    ('[fruit]\napple.color = "red"\n[fruit.apple]\n', "line 3, column 8: table [fruit.apple] was already made by dotted keys"),
    ('[a]\nb = 1\n[a.b]\n', "line 3, column 4: a.b is already a value; [a.b] can't define it as a table"),
    ('t = {x = 1}\n[t]\n', "line 2, column 2: t is already an inline table; [t] can't define it as a table"),
    ('t = {x = 1}\nt.y = 2\n', "line 2, column 1: t is already an inline table; a dotted key can't add to it"),
    ('t = {a.b = 1}\n[t.a.c]\n', "line 2, column 2: t is already an inline table, not a table to add to"),
    ('a = []\n[[a]]\n', "line 2, column 3: a is already an array; [[a]] can't add tables to it"),
    ('[[a]]\n[a]\n', "line 2, column 2: a is already an array of tables; [a] can't define it as a table"),
    ('[a.b]\nc = 1\n[a]\nb.d = 2\n', "line 4, column 1: table [a.b] has a header of its own; add to it there"),
    ('[t]\nx = 1\ny.z = 2\nx = 3\n', "line 4, column 1: the key t.x is defined twice"),
    ('t = {a = 1, a = 2}\n', "line 1, column 13: the key a is defined twice"),
    ('s = "bad \\q escape"\n', "line 1, column 10: invalid escape '\\q'; a string allows \\b \\t \\n \\f \\r \\\" \\\\ \\uXXXX and \\UXXXXXXXX"),
    ('s = "\\uD800"\n', "line 1, column 6: \\uD800 is not a Unicode scalar value"),
    ('s = "\\U00110000"\n', "line 1, column 6: \\U00110000 is not a Unicode scalar value"),
    ('s = "\\u12"\n', "line 1, column 6: \\u needs 4 hexadecimal digits"),
    ('s = "open\nx = 1\n', "line 1, column 5: the string has no closing quote on its line"),
    ('s = """never closed\n', "line 1, column 5: the multi-line string has no closing \"\"\""),
    ('s = """a""""""\n', "line 1, column 14: too many quotes at the end of a multi-line string"),
    ('s = "a\tb\x01"\n', "line 1, column 9: control character U+0001 in a string; write it as an escape"),
    ('# bell \x07\n', "line 1, column 8: control character U+0007 in a comment"),
    ('a = 1\rb = 2\n', "line 1, column 6: a carriage return must be followed by a line feed"),
    ('a = 01\n', "line 1, column 5: invalid number 01: a decimal number has no leading zeros"),
    ('a = 1__0\n', "line 1, column 5: invalid number 1__0"),
    ('a = _1\n', "line 1, column 5: expected a value, found '_'"),
    ('a = 1_\n', "line 1, column 5: invalid number 1_"),
    ('a = 0x\n', "line 1, column 5: invalid number 0x"),
    ('a = 0xG1\n', "line 1, column 5: invalid number 0xG1"),
    ('a = +0x1\n', "line 1, column 5: invalid number +0x1"),
    ('a = 0b102\n', "line 1, column 5: invalid number 0b102"),
    ('a = 1.\n', "line 1, column 5: invalid number 1.: a digit must follow the '.'"),
    ('a = .5\n', "line 1, column 5: expected a value, found '.'"),
    ('a = 1e\n', "line 1, column 5: invalid number 1e: the exponent needs digits"),
    ('a = 1.2.3\n', "line 1, column 5: invalid number 1.2.3"),
    ('a = Inf\n', "line 1, column 5: expected a value, found 'Inf'; a string is written in quotes"),
    ('a = hello\n', "line 1, column 5: expected a value, found 'hello'; a string is written in quotes"),
    ('a = TRUE\n', "line 1, column 5: expected a value, found 'TRUE'; a string is written in quotes"),
    ('a = truer\n', "line 1, column 5: expected a value, found 'truer'; a string is written in quotes"),
    ('a = 1979-13-01\n', "line 1, column 5: 1979-13-01 is not a date of the calendar"),
    ('a = 2001-02-29\n', "line 1, column 5: 2001-02-29 is not a date of the calendar"),
    ('a = 1979-05-27T25:00:00\n', "line 1, column 16: 25:00:00 is not a time of day"),
    ('a = 07:32\n', "line 1, column 5: a time is written HH:MM:SS"),
    ('a = 1979-05-27T07:32:00+5:00\n', "line 1, column 24: a time offset is written +HH:MM or -HH:MM"),
    ('a = 1979-5-27\n', "line 1, column 5: a date is written YYYY-MM-DD"),
    ('a = 1 2\n', "line 1, column 7: expected the end of the line, found '2'"),
    ('a =\n', "line 1, column 4: expected a value, found the end of the line"),
    ('a\n', "line 1, column 2: expected '=' after the key, found the end of the line"),
    ('= 1\n', "line 1, column 1: expected a key, found '='"),
    ('"""k""" = 1\n', "line 1, column 1: a key can't be a multi-line string"),
    ('[a\n', "line 1, column 3: expected ']' to close the table header, found the end of the line"),
    ('[[a]\n', "line 1, column 4: expected ']]' to close the array of tables header, found ']'"),
    ('[]\n', "line 1, column 2: expected a key, found ']'"),
    ('a = [1 2]\n', "line 1, column 8: expected ',' or ']' in the array, found '2'"),
    ('a = [1,,2]\n', "line 1, column 8: expected a value, found ','"),
    ('a = [1\n', "line 2, column 1: expected ',' or ']' in the array, found the end of the text"),
    ('t = {a = 1,}\n', "line 1, column 11: an inline table can't end in a comma"),
    ('t = {a = 1\n}\n', "line 1, column 11: an inline table must end on the line it starts on"),
    ('t = {a = 1 b = 2}\n', "line 1, column 12: expected ',' or '}' in the inline table, found 'b'"),
    ('[a]b = 1\n', "line 1, column 4: expected the end of the line, found 'b'"),
    ('x = "é" y\n', "line 1, column 9: expected the end of the line, found 'y'"),
]

# A text tomllib refuses and toml.parse reads: a byte-order mark, as editors
# on Windows write one, is skipped.
LAXER = [
    ('\ufeffa = 1\n', '{"a":1}'),
]

# Texts tomllib takes and toml.parse refuses: an integer it could only round
# and a float beyond the range.
STRICTER = [
    ('n = 9007199254740993\n', "line 1, column 5: the integer 9007199254740993 is too large to keep exactly: an integer must lie within ±2^53 (9007199254740992)"),
    ('n = 0x7FFF_FFFF_FFFF_FFFF\n', "line 1, column 5: the integer 0x7FFF_FFFF_FFFF_FFFF is too large to keep exactly: an integer must lie within ±2^53 (9007199254740992)"),
    ('f = 1e400\n', "line 1, column 5: the float 1e400 is beyond the range of a float"),
]

def show(v):
    if isinstance(v, bool):
        return "true" if v else "false"
    if isinstance(v, (int, float)):
        return num(v)
    if isinstance(v, str):
        return quote(v)
    if isinstance(v, datetime.datetime):
        t = v.isoformat()
        return quote(t[:-6] + "Z" if t.endswith("+00:00") else t)
    if isinstance(v, (datetime.date, datetime.time)):
        return quote(v.isoformat())
    if isinstance(v, list):
        return "[" + ",".join(show(x) for x in v) + "]"
    return "{" + ",".join(quote(k) + ":" + show(x) for k, x in v.items()) + "}"

out = []
for t in GOOD:
    out.append(show(tomllib.loads(t)))
for t, msg in BAD:
    try:
        tomllib.loads(t)
        sys.exit(f"tomllib reads {t!r}")
    except tomllib.TOMLDecodeError:
        out.append(msg)
for t, v in LAXER:
    try:
        tomllib.loads(t)
        sys.exit(f"tomllib reads {t!r}")
    except tomllib.TOMLDecodeError:
        out.append(v)
for t, msg in STRICTER:
    tomllib.loads(t)
    out.append(msg)

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cases", "run", "std")
src = ["# toml.parse reads documents as python's tomllib does (expected output made by",
       "# tests/oracle/toml_cases.py) and fails on bad ones with a line, a column and a",
       "# message; toml.to_text writes objects that read back the same.",
       ] + SHOW + [
       "",
       "fn main()",
       "    texts := [" + ", ".join(lit(t) for t in GOOD + [t for t, _ in BAD + LAXER + STRICTER]) + "]",
       "    for t in texts",
       "        v := toml.parse(t) else e",
       '            print("{e}")',
       "            continue",
       "        print(show(v))",
       ]
open(os.path.join(here, "std_toml.zyl"), "w").write("\n".join(src) + "\n")
open(os.path.join(here, "std_toml.out"), "w").write("\n".join(out) + "\n")

write_seeds("toml", "cases", GOOD + [t for t, _ in BAD + LAXER + STRICTER])
