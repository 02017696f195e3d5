#!/usr/bin/env python3
# Writes tests/cases/run/std/std_csv.zyl and its expected output, the rows
# and written texts as python's csv module (strict) gives them.
import csv, io, os, sys
from zyl_text import write_seeds

READS = [
    "a,b\nc,d",
    'a,"b,c",d\r\ne,f\r\n',
    '"he said ""hi""",x',
    '"line\none",2\n3,""\n',
    "a,b\n\nc",
    "",
    "\n",
    "a,\n,b\n,",
    'a"b,c',
    "x\ry\r\nz",
    '"a\r\nb",c',
    'é,ü\n"日本,語",x',
    ' "a" ,b',
    "\ufeffname,age\r\nAda,36\r\n",
    '\ufeff"a,b",c',
]
# Texts that fail, with the place and message the module reports.
BAD = [
    ('a,"bc\nd', "line 1, column 3: the quoted field that starts here has no closing quote"),
    ('a,b\nc,"d"e', "line 2, column 6: 'e' follows the closing quote of a field; a comma or a line end must (write \"\" for a quote inside quotes)"),
    ('x\n"abc', "line 2, column 1: the quoted field that starts here has no closing quote"),
    ('é日,"x"ü', "line 1, column 7: 'ü' follows the closing quote of a field; a comma or a line end must (write \"\" for a quote inside quotes)"),
    ('ab\nü,"日\r\n本', "line 2, column 3: the quoted field that starts here has no closing quote"),
]
WRITES = [
    [["a", "b"], ["c,d", 'say "x"']],
    [[""], ["", ""], []],
    [["l\nm", "r\rs", " sp "]],
]

def show(s):
    return "<" + s.replace("\\", "\\\\").replace("\r", "\\r").replace("\n", "\\n") + ">"

def lit(s):
    out = []
    for ch in s:
        out.append({"\\": "\\\\", '"': '\\"', "\n": "\\n", "\r": "\\r", "{": "\\{", "\ufeff": "\\u{feff}"}.get(ch, ch))
    return '"' + "".join(out) + '"'

def rows_text(rows):
    return " ".join("[" + ",".join(show(f) for f in r) + "]" for r in rows)

# A byte-order mark at the start is not part of the first field, as python's
# utf-8-sig reading drops it.
def read(t):
    return list(csv.reader(io.StringIO(t.removeprefix("\ufeff"), newline=""), strict=True))

out = []
for t in READS:
    out.append(f"{len(read(t))}: {rows_text(read(t))}")
for t, msg in BAD:
    try:
        read(t)
        sys.exit(f"python reads {t!r}")
    except csv.Error:
        out.append(msg)
for rows in WRITES:
    w = io.StringIO()
    csv.writer(w).writerows(rows)
    out.append(show(w.getvalue()))
    out.append(str(read(w.getvalue()) == rows).lower())

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cases", "run", "std")
src = ["# csv reads and writes texts as python's csv module does (expected output made",
       "# by tests/oracle/csv_cases.py); bad texts fail with a line and column.",
       "fn show(s str) str",
       '    t := s.replace("\\\\", "\\\\\\\\").replace("\\r", "\\\\r").replace("\\n", "\\\\n")',
       '    "<{t}>"',
       "",
       "fn rows_text(rows List[List[str]]) str",
       '    rows.map(|r| row_text(r)).join(" ")',
       "",
       "fn row_text(r List[str]) str",
       '    fields := r.map(|f| show(f)).join(",")',
       '    "[{fields}]"',
       "",
       "fn main()",
       "    reads := [" + ", ".join(lit(t) for t in READS) + "]",
       "    for t in reads",
       "        rows := csv.parse(t) else e",
       "            print(e)",
       "            continue",
       '        print("{rows.len()}: {rows_text(rows)}")',
       "    bad := [" + ", ".join(lit(t) for t, _ in BAD) + "]",
       "    for t in bad",
       "        rows := csv.parse(t) else e",
       '            print("{e}")',
       "            continue",
       '        print("read {rows.len()} rows")',
       "    writes := [" + ", ".join("[" + ", ".join("List[str]()" if not r else "[" + ", ".join(lit(f) for f in r) + "]" for r in rows) + "]" for rows in WRITES) + "]",
       "    for rows in writes",
       "        text := csv.format(rows)",
       "        print(show(text))",
       "        back := csv.parse(text) else []",
       "        print(back == rows)",
       ]
open(os.path.join(here, "std_csv.zyl"), "w").write("\n".join(src) + "\n")
open(os.path.join(here, "std_csv.out"), "w").write("\n".join(out) + "\n")

write_seeds("csv", "cases", READS + [t for t, _ in BAD])
