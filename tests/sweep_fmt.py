#!/usr/bin/env python3
"""The formatter sweep: `zyl fmt` must keep what a program means.

For each program of a corpus, formats it (`zyl fmt --stdout`) and, when the
layout changed it, puts the output in a copy beside the modules it uses;
then the output must
  - parse and check with the same diagnostics (rule and message, without
    their places) and the same verdict as the program,
  - build when the program builds, and a program that runs through must
    print the same bytes and end with the same status after formatting,
  - format to itself.
A refusal of the formatter's own proofs (fmt.safe) or an internal error of
any command counts too. The corpora:
  cases     every .zyl under tests/cases (the run cases are run)
  examples  every .zyl under examples/ (run)
  std       every file of std/ and of the runtime (checked, not run)
  docs      every ```zyl block of the documents (run)
  users     the programs of bench/users (checked and built, not run: they
            read inputs and run long)
  layouts   programs made to push the layout, --count N of them, seed
            --seed S: long calls, nested literals, comments in every gap,
            `else`, `?`, `with`, closures and `match` arms broken over
            lines, long interpolations and chains of methods (run)
  dir       every .zyl under the folders --dir names (a kept sweep_agree
            folder's shapes, say; run when it has a main)
Prints each distinct finding (grouped, numbers blurred) with up to three
programs that show it, then the figures per corpus; exits 1 when there is
one.

usage: sweep_fmt.py ZYL_EXE [--corpus NAME,...] [--count N] [--seed S] [--keep DIR] [--dir DIR,...]
Runs ZYL_JOBS programs at a time; needs ZYL_ROOT.
"""
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

import sweep_common
from sweep_common import command_line

ROOT, EXE, opts, _, _ = command_line(__doc__, "sweep_fmt", {
    "--corpus": "cases,examples,std,docs,users,layouts", "--count": "300", "--seed": "1", "--keep": "",
    "--dir": ""})
CORPORA = opts["--corpus"].split(",")
JOBS = int(os.environ.get("ZYL_JOBS", "4"))
# Generous: a busy machine makes a command slow, never wrong.
CAP = 120

scratch = opts["--keep"] or tempfile.mkdtemp(prefix="zyl-fmtsweep-")
ENV = dict(os.environ, ZYL_ROOT=ROOT, HOME=os.path.join(scratch, "home"), TMPDIR=os.path.join(scratch, "tmp"),
           ZYL_CACHE_DIR=os.path.join(scratch, "cache"), ZYL_CHECK_TEST_TIMEOUT_MS="20000")
ENV.pop("ZYL_ALLOW", None)
for d in ("home", "tmp", "cache", "progs", "work"):
    os.makedirs(os.path.join(scratch, d), exist_ok=True)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def tree_files(base, skip=()):
    return sorted(os.path.join(d, n) for d, _, names in os.walk(base) for n in names
                  if n.endswith(".zyl") and not any(s in os.path.join(d, n) for s in skip))


def doc_programs():
    return sweep_common.doc_programs(ROOT, os.path.join(scratch, "progs", "docs"))


# Layouts: each piece gives (declarations, body lines, what it prints) with
# line breaks and comments wherever the grammar lets a user put them.
def note(rng):
    return rng.choice(["", "", "", "  # why", "  # a note, with, commas", "  # ) ] }", "  # return x,"])


def broken_args(rng, args, depth):
    """A call's arguments, on one line or one per line with comments."""
    if rng.random() < 0.4:
        return "(" + ", ".join(args) + ")"
    pad = "    " * (depth + 1)
    lines = []
    for i, a in enumerate(args):
        comma = "," if i + 1 < len(args) or rng.random() < 0.5 else ""
        if i + 1 == len(args) and re.search(r"else return|\breturn\b", a):
            comma = ""
        lines.append(pad + a + comma + note(rng))
    if rng.random() < 0.3:
        lines.insert(0, pad + "# before the first")
    if rng.random() < 0.3:
        lines.append(pad + "# after the last")
    return "(\n" + "\n".join(lines) + "\n" + "    " * depth + ")"


def piece_long_call(rng, k, depth):
    names = ["first_value_of_the_call_%d" % k, "second_value_%d" % k, "third_one_%d" % k]
    decl = "fn combine%d(a int, b int, c int) int\n    a * 100 + b * 10 + c\n" % k
    lets = ["%s := %d" % (n, rng.randint(0, 9)) for n in names]
    call = "combine%d%s" % (k, broken_args(rng, names, depth))
    return decl, lets + ["r%d := %s" % (k, call), "print((r%d, combine%d(1, 2, 3)))" % (k, k)]


def piece_nested(rng, k, depth):
    inner = ["[%d, %d]" % (rng.randint(0, 9), rng.randint(0, 9)) for _ in range(rng.randint(2, 4))]
    lit = "[" + ", ".join(inner) + "]" if rng.random() < 0.3 else "[\n" + "".join(
        "    " * (depth + 1) + e + ("," if i + 1 < len(inner) or rng.random() < 0.5 else "") + note(rng) + "\n"
        for i, e in enumerate(inner)) + "    " * depth + "]"
    m = "{\n" + "".join("    " * (depth + 1) + "\"key_%d_%d\": (%d, \"v%d\")," % (k, i, i, i) + note(rng) + "\n"
                        for i in range(3)) + "    " * depth + "}"
    return "", ["grid%d := %s" % (k, lit), "print(grid%d)" % k, "table%d := %s" % (k, m),
                "print((table%d.len(), table%d[\"key_%d_1\"]))" % (k, k, k)]


def piece_else_return(rng, k, depth):
    decl = ("error struct Bad%d\n    msg str\n\n"
            "fn parse%d(a str, b str) int ! Bad%d\n"
            "    return add%d%s\n\n"
            "fn add%d(x int, y int) int\n    x * 10 + y\n") % (
        k, k, k, k, broken_args(rng, [
            "a.to_int() else return Bad%d(msg: \"the first is not a number: {a}\")" % k,
            "b.to_int() else return Bad%d(msg: \"the second is not a number: {b}\")" % k], 1), k)
    return decl, ["print(parse%d(\"1\", \"2\") else -1)" % k, "print(parse%d(\"1\", \"x\") else -2)" % k]


def piece_try(rng, k, depth):
    decl = ("fn half%d(n int) int ! str\n    if n %% 2 != 0\n        return \"odd {n}\"\n    n / 2\n\n"
            "fn quarter%d(n int) int ! str\n    v := half%d(half%d(n)?)?%s\n    v\n") % (k, k, k, k, note(rng))
    return decl, ["print((quarter%d(8) else -1, quarter%d(6) else -1))" % (k, k)]


def piece_closure(rng, k, depth):
    pad = "    " * (depth + 1)
    body = "|first_number int, second_number int| first_number * 1000 + second_number * 10 + %d" % k
    if rng.random() < 0.5:
        lam = "|first_number int, second_number int| (\n" + pad + "first_number * 1000" + note(rng) + "\n" + pad + \
              "+ second_number * 10 + %d\n" % k + "    " * depth + ")"
    else:
        lam = body
    return "", ["joiner%d := %s" % (k, lam), "print(joiner%d(3, 4))" % k,
                "print([1, 2, 3].map(|x| x * %d + 1).filter(|x| x %% 2 == 0).len())" % k]


def piece_match(rng, k, depth):
    decl = "enum Shape%d\n    Circle(r int)\n    Rect(w int, h int)\n    Empty\n" % k
    pad = "    " * (depth + 1)
    arms = ["Shape%d.Circle(r) => r * r * 3%s" % (k, note(rng)),
            "Shape%d.Rect(w, h) if w == h => w * w" % k,
            "Shape%d.Rect(w, h) =>\n%s    t := w * h\n%s    t + 1" % (k, pad, pad),
            "Shape%d.Empty => 0" % k]
    lines = ["for s in [Shape%d.Circle(r: 2), Shape%d.Rect(w: 3, h: 3), Shape%d.Rect(w: 2, h: 5), Shape%d.Empty]" % (
        k, k, k, k), "    area := match s"] + [pad + a for a in arms] + ["    print(area)"]
    return decl, lines


def piece_interp(rng, k, depth):
    parts = " and ".join("{name_%d_%d.len() + %d:>%d}" % (k, i, i, rng.randint(2, 6)) for i in range(5))
    return "", ["name_%d_%d := \"%s\"" % (k, i, "x" * (i + 1)) for i in range(5)] + [
        "print(\"the lengths of every name here, padded to a width: %s, and that is all there is to it\")" % parts]


def piece_chain(rng, k, depth):
    pad = "    " * (depth + 1)
    steps = [".map(|x| x * 3 + %d)" % k, ".filter(|x| x % 2 == 1)", ".map(|x| \"{x}\")"]
    if rng.random() < 0.5:
        chain = "[1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12]" + "".join(steps) + ".join(\", \")"
    else:
        chain = "[1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12]\n" + "".join(pad + s + note(rng) + "\n" for s in steps) + \
                pad + ".join(\", \")"
    return "", ["chained%d := %s" % (k, chain), "print(chained%d)" % k]


def piece_with(rng, k, depth):
    return "", ["m%d := Mutex[List[str]]([])" % k,
                "with m%d as mut ns%s" % (k, note(rng)),
                "    ns.push(\"a\")",
                "    ns.push%s" % broken_args(rng, ["\"b\""], depth + 1).replace("\n", "\n    "),
                "print(m%d.get())" % k]


def piece_tuple_return(rng, k, depth):
    decl = ("fn pair%d(n int) (int, str)\n    if n > 5\n        return (n, \"big\")%s\n"
            "    return (\n        n * 2,%s\n        \"small\"%s\n    )\n") % (
        k, note(rng), note(rng), rng.choice(["", ","]))
    return decl, ["a%d, b%d := pair%d(3)" % (k, k, k), "print((a%d, b%d, pair%d(9)))" % (k, k, k)]


# Long lines the layout itself must break.
def piece_long_binary(rng, k, depth):
    names = ["quantity_of_the_first_kind_%d" % k, "quantity_of_the_second_kind_%d" % k, "third_quantity_%d" % k]
    lets = ["%s := %d" % (n, rng.randint(1, 9)) for n in names]
    a, b, c = names
    return "", lets + ["sum%d := %s * 2 + %s * 3 - %s * 4 + %s * %s - (%s + %s) * 5" % (k, a, b, c, a, b, c, a),
                       "if %s > 0 and %s < 100 and (%s == %d or %s != 3) and not (%s > 50)" % (a, b, c, rng.randint(0, 9), a, b),
                       "    print(sum%d)" % k, "print(sum%d)" % k]


def piece_long_tuple_return(rng, k, depth):
    decl = ("fn spread%d(first_long_parameter int, second_long_parameter int) (int, str, int)\n"
            "    if first_long_parameter > %d\n"
            "        return (first_long_parameter * 2 + second_long_parameter, \"a rather long text for it\", "
            "second_long_parameter - 1)\n"
            "    (second_long_parameter * 3 + first_long_parameter, \"another rather long text for it here\", "
            "first_long_parameter)\n") % (k, rng.randint(0, 5))
    return decl, ["print(spread%d(%d, %d))" % (k, rng.randint(0, 9), rng.randint(0, 9)),
                  "print(spread%d(1, 2).1)" % k]


def piece_long_else(rng, k, depth):
    decl = ("fn look%d(table Map[str, int], first_key str, second_key str) int?\n"
            "    a := table.get(first_key) else return table.get(second_key) else return none\n"
            "    b := table.get(second_key) else table.get(\"a fallback key that is long\") else (a * 100 + %d)\n"
            "    a + b\n") % (k, rng.randint(0, 9))
    return decl, ["print(look%d({\"x\": 1, \"y\": 2}, \"%s\", \"%s\"))" % (k, rng.choice("xyz"), rng.choice("xyz"))]


def piece_long_try(rng, k, depth):
    decl = ("fn num%d(text str) int ! str\n    text.to_int() else return \"not a number: {text}\"\n\n"
            "fn sum%d(first_text str, second_text str, third_text str) int ! str\n"
            "    return num%d(first_text)? * 100 + num%d(second_text)? * 10 + num%d(third_text)? + num%d(\"%d\")?\n") % (
        k, k, k, k, k, k, rng.randint(0, 9))
    return decl, ["print(sum%d(\"1\", \"2\", \"%s\") else -1)" % (k, rng.choice(["3", "x"]))]


def piece_long_arms(rng, k, depth):
    decl = "enum Tok%d\n    Num(v int)\n    Word(w str)\n    End\n" % k
    return decl, ["for t in [Tok%d.Num(v: %d), Tok%d.Word(w: \"hey\"), Tok%d.End]" % (k, rng.randint(0, 9), k, k),
                  "    msg := match t",
                  "        Tok%d.Num(v) if v > %d => \"a number larger than the limit: {v} and its double {v * 2} and more\"" % (
                      k, rng.randint(0, 9)),
                  "        Tok%d.Num(v) => \"a small number: {v}\"" % k,
                  "        Tok%d.Word(w) => [w, w.to_upper(), w.to_lower(), \"{w}{w}\", \"a long tail text\"].join(\", \")" % k,
                  "        Tok%d.End => \"end\"" % k, "    print(msg)"]


def piece_long_literal(rng, k, depth):
    return "", ["wide%d := {\"first\": [1, 2, 3, %d], \"second\": [4, 5, 6], \"third\": [7, 8, 9, 10, 11], \"fourth\": []}" % (
        k, rng.randint(0, 9)), "print(wide%d[\"first\"].len() + wide%d[\"third\"].len())" % (k, k),
        "pairs%d := [(\"alpha\", 1, [1.5, 2.5]), (\"beta\", 2, [3.5]), (\"gamma\", 3, []), (\"delta\", %d, [0.5])]" % (
            k, rng.randint(0, 9)), "print(pairs%d)" % k]


def piece_long_closures(rng, k, depth):
    decl = "fn apply%d(xs List[int], f fn(int) int, g fn(int) bool) List[int]\n    [f(x) for x in xs if g(x)]\n" % k
    return decl, ["limit_of_everything_%d := %d" % (k, rng.randint(0, 9)),
                  "got%d := apply%d([1, 2, 3, 4, 5, 6], |x| x * limit_of_everything_%d + x * x - 1, "
                  "|x| x %% 2 == 0 or x > limit_of_everything_%d)" % (k, k, k, k),
                  "print(got%d)" % k,
                  "word%d := if got%d.len() > %d then \"many values were kept by the filter\" else "
                  "\"only a few values were kept by the filter\"" % (k, k, rng.randint(0, 5)),
                  "print(word%d)" % k]


def piece_long_unwrap(rng, k, depth):
    decl = ("struct Node%d\n    name str\n    next Node%d?\n\n"
            "fn third%d(n Node%d) str?\n"
            "    return n.next?.next?.name.to_upper().trim().replace(\"A\", \"b\").replace(\"C\", \"d\")"
            ".replace(\"E\", \"f\")\n") % (k, k, k, k)
    return decl, ["n%d := Node%d(name: \"a\", next: Node%d(name: \"b\", next: Node%d(name: \"ace\", next: none)))" % (
        k, k, k, k), "print(third%d(n%d) else \"-\")" % (k, k), "print(third%d(Node%d(name: \"x\", next: none)) else \"-\")" % (k, k)]


PIECES = [piece_long_call, piece_nested, piece_else_return, piece_try, piece_closure, piece_match, piece_interp,
          piece_chain, piece_with, piece_tuple_return, piece_long_binary, piece_long_tuple_return, piece_long_else,
          piece_long_try, piece_long_arms, piece_long_literal, piece_long_closures, piece_long_unwrap]


def layout_programs():
    seed, count = int(opts["--seed"]), int(opts["--count"])
    out = []
    for index in range(count):
        rng = random.Random(seed * 1000003 + index)
        decls, body = [], []
        for k, piece in enumerate(rng.sample(PIECES, rng.randint(2, 5))):
            decl, lines = piece(rng, k, 1)
            if decl:
                decls.append(decl)
            body += lines
        text = "\n".join(decls) + "\nfn main()\n" + "".join("    " + l + "\n" for l in "\n".join(body).split("\n"))
        out.append(write(os.path.join(scratch, "progs", "layouts", "l%d" % index, "main.zyl"), text))
    return out


def run(argv, cwd, cap=CAP):
    try:
        p = subprocess.run(argv, cwd=cwd, env=ENV, capture_output=True, text=True, errors="replace",
                           timeout=cap, stdin=subprocess.DEVNULL)
        return p.returncode, p.stdout, p.stderr
    except subprocess.TimeoutExpired:
        return None, "", "(timed out after %ds)" % cap


BROKEN = re.compile(r"internal error|Assertion|terminate called|Segmentation|AddressSanitizer|core dumped")
DIAG = re.compile(r"^\S+:\d+:\d+: (error|warning)(\[[\w.]+\])?: (.*)$", re.M)


def broken(status, text):
    return status is None or status < 0 or status >= 128 or bool(BROKEN.search(text))


def diags(text):
    """The diagnostics without their places: rule and message, in order."""
    return sorted(re.sub(r"\bline \d+\b|:\d+:\d+", "line N", "%s%s: %s" % m.groups("")) for m in DIAG.finditer(text))


def runnable(src, corpus):
    """A program that runs on its own: a run case that needs nothing else, a doc or a layout."""
    if corpus in ("docs", "layouts", "examples", "dir"):
        return True
    stem = src[:-4]
    return "/run/" in src and os.path.exists(stem + ".out") and not any(
        os.path.exists(stem + e) for e in (".status", ".env", ".in", ".err", ".files", ".cmd", ".pipe", ".sink"))


def beside(src, text, tag):
    """A folder holding TEXT under the program's name, its siblings linked in."""
    d = tempfile.mkdtemp(prefix=tag, dir=os.path.join(scratch, "work"))
    home = os.path.dirname(src)
    for n in os.listdir(home):
        if n != os.path.basename(src):
            os.symlink(os.path.join(home, n), os.path.join(d, n))
    write(os.path.join(d, os.path.basename(src)), text)
    return d


def outcome(d, name, go):
    """(check verdict text, diagnostics, build ok, run result) of NAME in D."""
    status, out, err = run([EXE, "check", "--no-fix", name], d)
    text = out + err
    # Failing @test functions fail the check by design (and by chance, for a property under load).
    tests_only = not re.search(r"^\S+:\d+:\d+: error\[", text, re.M) and \
        re.search(r"^tests: .* [1-9]\d* fail", text, re.M)
    res = {"broken": broken(status, text) and text, "check": status == 0 or bool(tests_only), "diags": diags(text),
           "built": None, "ran": None}
    if not go or not re.search(r"^(pub )?(async )?fn main\(", read(os.path.join(d, name)), re.M):
        return res
    exe = os.path.join(d, "prog.exe")
    status, out, err = run([EXE, "build", name, "-o", exe], d)
    res["built"] = status == 0
    if broken(status, out + err):
        res["broken"] = out + err
    if status == 0 and go == "run":
        status, out, err = run([exe], d, 20)
        res["ran"] = None if status is None else (status, out)
    return res


def sweep_one(job):
    corpus, src = job
    name = os.path.basename(src)
    source = read(src)
    status, out, err = run([EXE, "fmt", "--stdout", name], os.path.dirname(src))
    found = []
    if broken(status, out + err):
        return corpus, "unsafe", [("fmt refused its own layout", (err or out).strip().split("\n")[0], src)]
    if status != 0:
        return corpus, "refused", []
    if out == source:
        return corpus, "same", []
    go = "run" if runnable(src, corpus) else ("build" if corpus in ("users", "cases") else "")
    d_old, d_new = beside(src, source, "old"), beside(src, out, "new")
    try:
        before, after = outcome(d_old, name, go), outcome(d_new, name, go)
        again = run([EXE, "fmt", "--stdout", name], d_new)
        if again[0] != 0 or again[1] != out:
            first = next((b for a, b in zip(out.split("\n") + [""] * 999, again[1].split("\n")) if a != b), "")
            found.append(("formats to another layout", (again[2].strip() or first.strip())[:120], src))
        if after["broken"] and not before["broken"]:
            found.append(("broken after fmt", next(l for l in after["broken"].split("\n") if l.strip()), src))
        if before["check"] != after["check"] or before["diags"] != after["diags"]:
            gone = [x for x in before["diags"] if x not in after["diags"]]
            new = [x for x in after["diags"] if x not in before["diags"]]
            found.append(("check differs after fmt", ("new: " + new[0]) if new else ("gone: " + gone[0]) if gone
                          else "verdict %s -> %s" % (before["check"], after["check"]), src))
        if before["built"] and after["built"] is False:
            found.append(("build refused after fmt", "", src))
        if before["ran"] and after["ran"] and before["ran"] != after["ran"]:
            a, b = before["ran"], after["ran"]
            diff = next((y for x, y in zip(a[1].split("\n") + [""] * 999, b[1].split("\n")) if x != y), "")
            found.append(("runs otherwise after fmt", "status %s -> %s, prints `%s`" % (a[0], b[0], diff[:80]), src))
    finally:
        if not opts["--keep"]:
            shutil.rmtree(d_old, ignore_errors=True)
            shutil.rmtree(d_new, ignore_errors=True)
    return corpus, "changed", found


def main():
    def copied(sub, skip=()):
        tree = os.path.join(scratch, sub.replace("/", "_"))
        if not os.path.isdir(tree):
            shutil.copytree(os.path.join(ROOT, sub), tree, symlinks=True)
        return tree_files(tree, skip)
    lists = {"cases": lambda: copied("tests/cases"), "examples": lambda: copied("examples"),
             "std": lambda: copied("std") + copied("compiler/rt/native"), "docs": doc_programs,
             "users": lambda: copied("bench/users"), "layouts": layout_programs,
             "dir": lambda: [p for d in opts["--dir"].split(",") if d for p in tree_files(os.path.abspath(d))]}
    jobs = []
    for corpus in CORPORA:
        if corpus not in lists:
            sys.exit("sweep_fmt: no corpus `%s` (%s)" % (corpus, ", ".join(lists)))
        jobs += [(corpus, p) for p in lists[corpus]()]
    figures = {c: {"programs": 0, "same": 0, "changed": 0, "refused": 0, "unsafe": 0} for c in CORPORA}
    groups = {}
    with ThreadPoolExecutor(max_workers=JOBS) as pool:
        for corpus, kind, found in pool.map(sweep_one, jobs):
            figures[corpus]["programs"] += 1
            figures[corpus][kind] += 1
            for what, line, path in found:
                key = (what, re.sub(r"`[^`]*`", "`X`", re.sub(r"\d+", "N", line))[:160])
                groups.setdefault(key, []).append((corpus, path, line))
    for (what, _), hits in sorted(groups.items()):
        print("%s: %d program(s)" % (what, len(hits)))
        for corpus, path, line in hits[:3]:
            print("  [%s] %s\n      %s" % (corpus, os.path.relpath(path, scratch), line))
    for c in CORPORA:
        f = figures[c]
        print("%-8s %5d programs: %5d already in layout, %5d changed, %4d not formatted (errors), %3d refused "
              "by its proofs" % (c, f["programs"], f["same"], f["changed"], f["refused"], f["unsafe"]))
    print("distinct findings: %d%s" % (len(groups), " (programs kept in %s)" % scratch if opts["--keep"] else ""))
    if not opts["--keep"]:
        shutil.rmtree(scratch, ignore_errors=True)
    return 1 if groups else 0


sys.exit(main())
