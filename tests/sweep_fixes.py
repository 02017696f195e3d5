#!/usr/bin/env python3
"""The certain-fix sweep: a fix that `zyl check` writes must not add errors.

Copies every case input under tests/cases (with the module folders beside
it) to a scratch folder, lets `zyl check` write its certain fixes there and
checks the result again with `--no-fix`. A finding is a fixed program with
an error that the original did not have; errors that only show once a
syntax error is gone (unknown names of a fragment, a missing `main`) are
not counted. An input whose fixed program still has every error it had is
a finding too: the fix changed text without mending anything. The sweep
prints each finding with the fixes and the difference, and fails when
there is one.

With --habits, the sweep goes the other way: it takes the run cases that
check and print their expected output, writes each of them again with one
habit of another language in up to three lines (`&&`, `null`, `def`, `;`,
`let x =`, `++i`, a template string and the others of HABITS), and lets
`zyl fix` mend the copy. A finding is a mended copy that doesn't check,
prints other output than the case, changes again under a second `zyl fix`,
or whose `--dry-run` difference isn't what was written.

With --mistakes, the sweep takes the programs of tests/mistakes, which
check clean, writes each mistake of MISTAKES into a copy (what a newcomer
from Python, Go, Rust or JavaScript writes in place of a piece of it) and
lets `zyl check` write its certain fixes. A finding is a fixed copy with a
new error or with every error it had, or one that checks clean and prints
other output than the program: a certain fix must keep the meaning.

With --habits --seed S, the lines a habit goes into are drawn by S (each
line it fits passed over at even odds) rather than the first it fits.

With --apart S (--habits or --mistakes), each copy gets comments and
blank lines between its lines and comments after them (drawn by S), so a
fix's target and the place it writes (a binding's `mut`, a signature's
result) lie far apart: the fixed copy must keep every comment as well.

With --several N (--mistakes), each mistake goes into its copy with N - 1
others of the same program (drawn by --seed, each at a place of its own,
each an error alone): the certain fixes `zyl check` writes for them all
at once (checked again while it writes more) must not add errors, a copy they
leave clean must print what the program does, and the text must be what
writing the mistakes one at a time, each fixed before the next, gives in
their order or the reverse (a mistake whose fix is only offered stops the
check of the others, so an order with such mistakes first counts too).

usage: sweep_fixes.py [--habits|--mistakes] ZYL_EXE [--seed S] [--apart S] [--several N] [WORD...]   (only inputs whose path holds a WORD)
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

from sweep_common import code_end, command_line

ROOT, EXE, OPTS, MODE, WORDS = command_line(__doc__, "sweep_fixes", {"--seed": "", "--apart": "", "--several": ""},
                                             ("--habits", "--mistakes"), True)
HABIT_MODE = MODE == "--habits"
MISTAKE_MODE = MODE == "--mistakes"
CASES = os.path.join(ROOT, "tests", "cases")

# Errors that a fragment shows once its syntax error is mended, and those
# of a value whose type the mended error left unknown (a method of an
# unordered type, a private field, arguments given by position), and a
# `match` with Rust's `Some`/`Ok` arms once their `println!` is mended,
# and what a Rust program's braces hid: a variant's unnamed field, a struct
# built with braces, `vec!`. So are
# the next slips of a habit once its first is mended, each with an offered
# fix of its own: the fields `x: int,` of a struct whose braces are gone,
# C++'s `cout <<` once its `std::` is gone, Swift's `xs.first` once its `??`
# is `else`, and what the written types say once the syntax reads: a Rust
# method's `i32` against its trait's `int`, a JavaScript comparator given
# to `sort`, Rust's `Result<T, E>` once its `->` is gone.
HIDDEN = re.compile(r"unknown (name|type|trait)|isn't declared|has no `main`|isn't known here|no method|has no field|"
                    r"there is no module|without a matching|so they can't be given by position|"
                    r"doesn't implement `Ord`|is private to its module|fields are written `name Type`, without a colon|"
                    r"doesn't take an optional apart|has no `Ok`/`Err` arms|"
                    r"a variant's field needs a name before its type|builds a struct with parentheses|has no `vec!`|"
                    r"not `cout <<`|is a method, so calling it needs `\(\)`|doesn't match its declaration in `|"
                    r"returns `[iu]\d+`, but its body ends with `int`|not one that compares two values|"
                    r"a result type is written `T ! E`, not `Result\[T, E\]`|"
                    # `!o` of an optional: once `not`, its operand's type is read.
                    r"`not` needs `bool`")
# Inputs that are fragments of programs: the fix is right, the program
# around it was never written (a pattern arm without `=>`, a `g` that
# returns `a || b` as an `int`, a bare variant compared without `Ord`, arms
# that give values to a `match` in a function without a result).
FRAGMENTS = {
    "diagnose/match.zyl",
    "habits/stmt_switch.zyl",
    "parse/errors.zyl",
    "run/text/enum_names.zyl",
    "tokens/literals.zyl",
}

# Builds go to a cache of the sweep's own, never the user's.
CACHE = tempfile.mkdtemp(prefix="sweep_fixes_cache")
ENV = dict(os.environ, ZYL_ROOT=ROOT, ZYL_CACHE_DIR=CACHE)
ENV.pop("ZYL_FIX", None)


def errors(name, cwd):
    p = subprocess.run([EXE, "check", "--no-fix", name], cwd=cwd, env=ENV, capture_output=True, text=True,
                       timeout=120)
    out = p.stdout + p.stderr
    return re.findall(r": error\[([^\]]*)\]: (.*)", out), out


def sweep(path):
    rel = os.path.relpath(path, CASES)
    # Whole programs in another language's shapes: each certain fix uncovers
    # the next line's habit, which their cases record.
    if rel in FRAGMENTS or rel.startswith("fix/newcomer/"):
        return None
    folder, name = os.path.split(path)
    work = tempfile.mkdtemp(prefix="sweep_fixes")
    try:
        shutil.copy(path, work)
        for e in os.listdir(folder):
            if os.path.isdir(os.path.join(folder, e)):
                shutil.copytree(os.path.join(folder, e), os.path.join(work, e), symlinks=True)
        before, _ = errors(name, work)
        if not before:
            return None
        p = subprocess.run([EXE, "check", name], cwd=work, env=ENV, capture_output=True, text=True, timeout=300)
        fixed = re.findall(r"^fixed (.*)$", p.stdout + p.stderr, re.M)
        if not fixed:
            return None
        after, out = errors(name, work)
        new = [e for e in after if e not in before and not HIDDEN.search(e[1])]
        same = len(after) >= len(before) and not any(HIDDEN.search(e[1]) for e in after)
        if not new and not same:
            return None
        diff = subprocess.run(["diff", path, os.path.join(work, name)], capture_output=True, text=True).stdout
        why = "new errors: " + "; ".join(f"[{r}] {m}" for r, m in new) if new else "no error mended"
        return f"{rel}: {len(before)} -> {len(after)} errors, {why}\n  " + "\n  ".join(fixed) + "\n" + diff + \
            "\n".join(out.splitlines()[:10])
    except subprocess.TimeoutExpired:
        return f"{rel}: timed out"
    finally:
        shutil.rmtree(work, ignore_errors=True)


# A habit: a pattern of this language's code and what another language
# writes there. Only code outside strings and comments is rewritten.
HABITS = {
    "and": (r"(?<!\.)\band\b", "&&"), "or": (r"(?<!\.)\bor\b", "||"), "not": (r"(?<!\.)\bnot\b ?", "!"),
    "none": (r"(?<!\.)\bnone\b", "null"), "nil": (r"(?<!\.)\bnone\b", "nil"), "elif": (r"^(\s*)elif\b", r"\1else if"),
    "def": (r"^fn\b", "def"), "func": (r"^fn\b", "func"), "len": (r"\.len\(\)", ".length"),
    "let": (r"^(\s*)(\w+) := ", r"\1let \2 = "), "var": (r"^(\s*)mut (\w+) := ", r"\1var \2 = "),
    "incr": (r"^(\s*)(\w+) \+= 1$", r"\1\2++"), "ne": (r" != ", " <> "), "brace": (r"^(fn .*\))$", r"\1 {"),
    "concat": (r'print\("(\w+) \{(\w+)\}"\)', r'print("\1 " + \2)'), "semi": None,
    "pre_incr": (r"^(\s*)(\w+) \+= 1$", r"\1++\2"), "arm_comma": (r"^(\s+[^\s#].* => .*[^,\s])$", r"\1,"),
    # A string with holes written as a template, quotes and all.
    "template": (r'"([^"\\{}`$]*)\{(\w+)\}([^"\\{}`$]*)"', r"`\1${\2}\3`"),
    "py_len": (r"(?<![\w.])(\w+)\.len\(\)", r"len(\1)"), "not_nil": (r" != none\b", " != nil"),
    "range": (r"^(\s*)for (\w+) in 0\.\.(\w+)$", r"\1for \2 in range(\3)"),
    # Not over `_`: Go can't read it in the condition either.
    "go_for": (r"^(\s*)for ((?!_ )\w+) in 0\.\.(\w+)$", r"\1for \2 := 0; \2 < \3; \2++"),
    "slice_from": (r"\[(\w+)\.\.\]", r"[\1:]"), "slice_to": (r"\[\.\.(\w+)\]", r"[:\1]"),
    "println": (r"^(\s*)print\(", r"\1fmt.Println("),
    "ternary": (r"\bif (\w+(?: [<>=!]=? \w+)?) then (\S+) else (\S+)$", r"\1 ? \2 : \3"),
    # A string with holes as a Python f-string.
    "fstring": (r'print\("([^"\\]*\{\w+\}[^"\\]*)"\)', r'print(f"\1")'),
    # Kotlin's and Python's ranges with a step, Java's `+` that starts with
    # a value, and JavaScript's object literal under a written type.
    "kt_step": (r"^(\s*)for (\w+) in (\w+)\.\.(\w+)$", r"\1for \2 in \3 until \4 step 1"),
    "py_range_step": (r"^(\s*)for (\w+) in (\w+)\.\.(\w+)$", r"\1for \2 in range(\3, \4, 1)"),
    "java_concat": (r'print\("\{(\w+)\} (\w+)"\)', r'print(\1 + " \2")'),
    "js_object": (r"^(\s*)(\w+) := ([A-Z]\w*)\((\w+): ([^(),\[\]{}\"]+), (\w+): ([^(),\[\]{}\"]+)\)$",
                  r"\1\2: \3 = {\4: \5, \6: \7}"),
    # C#'s LINQ over a list, and Go's count up to a length.
    "linq_where": (r"\.filter\(", ".Where("), "linq_select": (r"\.map\(", ".Select("),
    "linq_any": (r"\.any\(", ".Any("), "linq_count": (r"\.count\(\|", ".Count(|"),
    "linq_order": (r"\.sorted\(by: ", ".OrderBy("),
    "go_range_len": (r"^(\s*)for (\w+) in 0\.\.(\w+)\.len\(\)$", r"\1for \2 := range len(\3)"),
}
# Habits that rewrite the whole code of a line, its strings included.
WHOLE_LINE = {"template", "arm_comma", "fstring"}


def with_habit(text, habit, rng=None):
    """The text with the habit written into up to three code lines, or None;
    with rng, each line it fits is passed over at even odds, so later lines
    get it too."""
    out, hits = [], 0
    for line in text.split("\n"):
        end = code_end(line)
        if hits >= (1 if habit == "semi" else 3) or not line[:end].strip() or (rng and rng.random() < 0.5):
            out.append(line)
            continue
        if habit == "semi":
            if re.match(r"\s*(fn|if|elif|else|for|while|match|struct|enum|impl|trait|error)\b", line) or \
                    line[:end].rstrip().endswith((",", "(", "[", "{", "=>", ":")):
                out.append(line)
                continue
            out.append(line[:end].rstrip() + ";" + (" " + line[end:] if end < len(line) else ""))
            hits += 1
            continue
        pat, repl = HABITS[habit]
        if habit in WHOLE_LINE:
            code = line[:end]
            # A quoted text inside another's hole (`"{a == "x{b}"}"`) is no
            # template a user writes.
            m = re.search(pat, code)
            n = 0
            if m and not (habit == "template" and code[:m.start()].count('"') % 2):
                code, n = re.subn(pat, repl, code, count=1)
            hits += n > 0
            out.append(code + line[end:])
            continue
        parts = re.split(r'("(?:\\.|[^"\\])*")', line[:end])
        n = 0
        for k in range(0, len(parts), 2):
            if not n:
                parts[k], n = re.subn(pat, repl, parts[k], count=1)
        hits += n > 0
        out.append("".join(parts) + line[end:])
    return "\n".join(out) if hits else None


def run(args, cwd):
    # The copy's own temporary folder: copies of one case run side by side.
    p = subprocess.run([EXE] + args, cwd=cwd, env=dict(ENV, TMPDIR=cwd), capture_output=True, text=True, timeout=300)
    return p.returncode, p.stdout, p.stderr


def sweep_habit(job):
    path, habit = job
    rel = os.path.relpath(path, CASES)
    text = open(path).read()
    rng = random.Random("%s %s %s" % (OPTS["--seed"], rel, habit)) if OPTS["--seed"] else None
    broken = with_habit(text, habit, rng)
    if broken is None:
        return None
    if OPTS["--apart"]:
        broken = spread(broken, random.Random("%s %s %s" % (OPTS["--apart"], rel, habit)))
    notes = broken.count("# apart:")
    # A program with a `len` of its own (a local, a method of the type whose
    # method it is in) reads `len(x)` as that one.
    if habit == "py_len" and re.search(r"(?<![.\w])len\b(?!\()|^fn \w+\.len\(", text, re.M):
        return None
    # Nor is a LINQ name meant where a type of the program's own has the
    # method it renames: Select on it is no list's.
    if habit.startswith("linq") and re.search(r"^fn \w+\.(filter|map|any|count|sorted)\b", text, re.M):
        return None
    work = tempfile.mkdtemp(prefix="sweep_habits")
    try:
        # What the program reads beside it: its modules, a C header.
        folder = os.path.dirname(path)
        for e in os.listdir(folder):
            if os.path.isdir(os.path.join(folder, e)) or not re.search(r"\.(zyl|out|err|status|cmd)$", e):
                os.symlink(os.path.join(folder, e), os.path.join(work, e))
        name = os.path.join(work, "p.zyl")
        with open(name, "w") as f:
            f.write(broken)
        if run(["check", "--no-fix", "p.zyl"], work)[0] == 0:
            return None
        dry = run(["fix", "--dry-run", "p.zyl"], work)[1]
        said = run(["fix", "p.zyl"], work)[1]
        # A habit that gets no fix at all is only reported by check.
        if re.search(r"^applied 0 fix", said, re.M):
            return None
        fixed = open(name).read()
        found = []
        code, out, err = run(["check", "--no-fix", "p.zyl"], work)
        if code != 0:
            found.append("still errors: " + "; ".join(re.findall(r"error\[[^\]]*\]: .*", out + err)[:3]))
        elif fixed.rstrip("\n") != text.rstrip("\n"):
            # Mended back to the case itself, it prints what the case prints.
            code, out, _ = run(["run", "p.zyl"], work)
            want = open(path[:-4] + ".out").read()
            if OPTS["--apart"] and out != want:
                # A case may read files by a path from its own folder: what
                # it prints from here is what the copy must print.
                with open(os.path.join(work, "o.zyl"), "w") as f:
                    f.write(text)
                want = run(["run", "o.zyl"], work)[1]
            # Lines put between move the places a trap names.
            if OPTS["--apart"] and re.search(r"\.zyl:\d+", want):
                want = out
            if code != 0 or out != want:
                found.append(f"prints other output (status {code})")
        if fixed.count("# apart:") != notes:
            found.append(f"{notes - fixed.count('# apart:')} comment(s) of the {notes} between the lines lost")
        shutil.copy(name, os.path.join(work, "q.zyl"))
        run(["fix", "q.zyl"], work)
        if open(os.path.join(work, "q.zyl")).read() != fixed:
            found.append("a second `zyl fix` changes it again")
        # Lines alike in the text may pair up either way in a difference.
        shown = sorted(l for l in dry.splitlines() if l[:1] in "+-" and not l.startswith(("---", "+++")))
        with open(os.path.join(work, "b.zyl"), "w") as f:
            f.write(broken)
        written = subprocess.run(["diff", "-u", os.path.join(work, "b.zyl"), name], capture_output=True,
                                 text=True).stdout.splitlines()
        written = sorted(l for l in written if l[:1] in "+-" and not l.startswith(("---", "+++")))
        if shown != written:
            found.append("the dry run shows another difference than the one written")
        if not found:
            return None
        diff = subprocess.run(["diff", path, name], capture_output=True, text=True).stdout
        return f"{rel} [{habit}]: " + "; ".join(found) + "\n" + said + diff
    except subprocess.TimeoutExpired:
        return f"{rel} [{habit}]: timed out"
    finally:
        shutil.rmtree(work, ignore_errors=True)


def runnable(path):
    """A run case that prints what its .out says and needs nothing else."""
    stem = path[:-4]
    if not path.startswith(os.path.join(CASES, "run") + os.sep) or not os.path.exists(stem + ".out"):
        return False
    return not any(os.path.exists(stem + e) for e in (".status", ".env", ".in", ".err", ".files", ".cmd", ".pipe", ".sink"))


# A mistake: the program of tests/mistakes it is written into, then each
# piece of its text and what a newcomer writes there instead.
MISTAKES = [
    # Python
    ("basics", ("fn double(n int) int", "def double(n int) int:")),
    ("basics", ("fn double(n int) int", "def double(n):")),
    ("basics", ("struct Point", "class Point:")),
    ("basics", ("struct Point", "class Point")),
    ("basics", ("if total > 4 and p.sum() == 5", "if (total > 4 and p.sum() == 5):")),
    ("basics", ("if total > 4 and p.sum() == 5", "if total > 4 and p.sum() == 5:")),
    ("basics", ("    else\n", "    else:\n")),
    ("basics", ("for i in 0..3", "for i in range(3)")),
    ("basics", ("for i in 0..3", "for i in range(0, 3):")),
    ("basics", ("print(xs.len())", "print(len(xs))")),
    ("basics", ('print("hi {name}")', 'print("hi " + name)')),
    ("basics", ('print("hi {name}")', 'print(f"hi {name}")')),
    ("basics", ('print("hi {name}")', 'print("hi %s" % name)')),
    ("basics", ('print("hi {name}")', 'print("hi", name)')),
    ("basics", ('print("hi {name}")', 'print("hi {name})  # greet')),
    ("basics", ("t := not false", "t := !false == true")),
    ("basics", ("if w == none", "if !(w != none)")),
    ("basics", ('n := "42".to_int() else 0', 'n := int("42")')),
    ("basics", ("t := not false", "t := not False")),
    ("basics", ("if w == none", "if w is None")),
    ("basics", ("if w == none", "if w == None")),
    ("basics", ("ys.push(5)", "ys.append(5)")),
    ("basics", ("r := 7 / 2", "r := 7 // 2")),
    ("basics", ("mut total := 0", "total = 0")),
    ("basics", ('name := "ann"', 'name = "ann"')),
    ("basics", ('v := m.get("a") else 0', 'v := m.get("a") or 0')),
    ("basics", ("p := Point(x: 2, y: 3)", "p := Point(x=2, y=3)")),
    ("basics", ("p := Point(x: 2, y: 3)", "p := Point(2, 3)")),
    ("basics", ("    x int", "    x: int")),
    ("basics", ("while total > 10", "while total > 10:")),
    ("basics", ("print(v)", "print(v);")),
    ("basics", ("total -= 1", "total -= 1;")),
    ("shapes", ("for s in shapes", "for s in shapes:")),
    ("shapes", ("for s in shapes", "foreach (s in shapes)")),
    ("shapes", ("Shape.Circle(r) => 3.0 * r * r", "case Shape.Circle(r): 3.0 * r * r")),
    ("shapes", ('return ParseError(why: "empty")', 'raise ParseError(why: "empty")')),
    ("shapes", ('if t == ""', 'if len(t) == 0')),
    ("shapes", ('if t == ""', 'if t == "":')),
    ("shapes", ('words := "a b c".split(" ")', 'words := "a b c".split()')),
    ("shapes", ("print(words.len())", "print(len(words))")),
    ("shapes", ("print(f.floor())", "print(math.floor(f))")),
    ("shapes", ("print(i.to_float() / 4.0)", "print(float(i) / 4.0)")),
    ("shapes", ("print(i.to_float() / 4.0)", "print(i / 4.0)")),
    ("shapes", ("print(xs.sorted())", "print(sorted(xs))")),
    ("shapes", ('label := if i > 5 then "big" else "small"', 'label := "big" if i > 5 else "small"')),
    ("shapes", ("fn area(s Shape) float", "def area(s Shape) float:")),
    # A float in a pattern, in a function whose parameter has the name the
    # guard's fix would take first.
    ("shapes", ("fn area(s Shape) float\n    match s\n", "fn area(fv Shape) float\n    match fv\n"),
     ("        Shape.Square(side) => side * side", "        Shape.Square(2.0) => 4.0\n        Shape.Square(side) => side * side")),
    ("shapes", ("mut count := 0", "count = 0")),
    ("shapes", ("print(i % 3)", "print(i mod 3)")),
    ("text", ("n := s.to_int() else 0", "s := s.to_int() else 0"), ("print(n + 1)", "print(s + 1)")),
    ("text", ("n := s.to_int() else 0", "n := int(s)")),
    ("text", ("struct Dog", "class Dog:")),
    ("text", ("fn Dog.speak(self) str", "def speak(self) str:")),
    ("text", ('print(parts.join(", "))', 'print(", ".join(parts))')),
    ("text", ('up := "abc".to_upper()', 'up := "abc".upper()')),
    ("text", ('print("abc".contains("b"))', 'print("b" in "abc")')),
    ("text", ('c := "hello".len()', 'c := len("hello")')),
    ("text", ("print(pair.0)", "print(pair[0])")),
    ("text", ('print("x".repeat(3))', 'print("x" * 3)')),
    ("text", ("fn add(a int, b int) int", "def add(a, b):")),
    ("text", ("p := mem.alloc(4, 0)", "p := mem.alloc[i64](4)")),
    ("shapes", ("enum Shape", "from math import floor\n\nenum Shape"), ("print(f.floor())", "print(floor(f))")),
    ("text", ('struct Dog\n    name str\n\nfn Dog.speak(self) str\n    return "{self.name} says woof"',
              'class Dog\n    name str\n\n    fn speak(self) str\n        return "{self.name} says woof"')),
    ("text", ('struct Dog\n    name str\n\nfn Dog.speak(self) str\n    return "{self.name} says woof"',
              'class Dog:\n    def speak(self):\n        return "{self.name} says woof"')),
    # Go
    ("basics", ("fn double(n int) int", "func double(n int) int")),
    ("basics", ("mut total := 0", "var total = 0")),
    ("basics", ("mut total := 0", "var total int = 0")),
    ("basics", ("xs := [1, 2, 3]", "xs := []int{1, 2, 3}")),
    ("basics", ('m := {"a": 1}', 'm := map[string]int{"a": 1}')),
    ("basics", ("p := Point(x: 2, y: 3)", "p := Point{x: 2, y: 3}")),
    ("basics", ("for i in 0..3", "for i := 0; i < 3; i++")),
    ("basics", ("if w == none", "if w == nil")),
    ("basics", ("print(v)", "fmt.Println(v)")),
    ("basics", ("total -= 1", "total--")),
    ("basics", ("ys.push(5)", "ys = append(ys, 5)")),
    ("basics", ("mut pts := List[Point]()", "mut pts := []Point{}")),
    ("basics", ("pts.push(Point(x: 1, y: total))", "pts.push(Point{x: 1, y: total})")),
    ("basics", ("pts.push(Point(x: 1, y: total))", "pts = append(pts, Point{x: 1, y: total})")),
    ("loops", ('words := ["a", "b", "c"]', 'words := []string{"a", "b", "c"}')),
    ("shapes", ("xs := [3, 1, 2]", "xs := []int{3, 1, 2}")),
    ("shapes", ("for s in shapes", "for _, s := range shapes")),
    ("basics", ("for k, c in m", "for k, c := range m")),
    ("basics", ("for i in 0..3", "for i := range 3")),
    ("basics", ("for k, c in m\n", "for k := range m\n        c := m[k]\n")),
    ("basics", ("for c in m.values()", "for _, c := range m")),
    ("basics", ("for i, x in xs.enumerate()", "for i, x := range xs")),
    ("basics", ("for i, x in xs.enumerate()\n", "for i, x := range xs {\n"), ('print("{i}:{x}")\n', 'print("{i}:{x}")\n    }\n')),
    ("shapes", ("fn parse(t str) int ! ParseError", "fn parse(t str) (int, error)")),
    ("shapes", ('a := parse("12") else 0', 'a, _ := parse("12")')),
    ("shapes", ("fn bump(mut n int)", "fn bump(n *int)")),
    ("shapes", ("bump(mut z)", "bump(&z)")),
    ("shapes", ("count += 1", "count++")),
    ("shapes", ("print(i.to_float() / 4.0)", "print(float64(i) / 4.0)")),
    ("shapes", ("match s", "switch s")),
    ("text", ("fn Dog.speak(self) str", "fn (d Dog) speak() str")),
    ("text", ('c := "hello".len()', 'c := len("hello")')),
    ("text", ("fn add(a int, b int) int", "func add(a, b int) int")),
    ("tasks", ("fn worker(jobs Channel[int], results Channel[int])", "fn worker(jobs <-chan int, results chan<- int)")),
    ("tasks", ("fn worker(jobs Channel[int], results Channel[int])", "fn worker(jobs chan int, results chan int)")),
    ("tasks", ("jobs := Channel[int](10)", "jobs := make(chan int, 10)")),
    ("tasks", ("results := Channel[int](10)", "results := make(chan int)")),
    ("tasks", ("        results.send(j * 2)", "        results <- j * 2")),
    ("tasks", ("        jobs.send(j)", "        jobs <- j")),
    ("tasks", ("    jobs.close()", "    close(jobs)")),
    ("tasks", ("    for j in jobs", "    for j := range jobs")),
    ("tasks", ("    for j in 1..=4\n        jobs.send(j)", "    for j := 1; j <= 4; j++ { jobs <- j }")),
    ("tasks", ("        sum += results.recv() else 0", "        sum += <-results")),
    ("tasks", ("    mut g := TaskGroup()\n", ""), ("        g.add(spawn worker(jobs, results))", "        go worker(jobs, results)")),
    ("basics", ('    v := m.get("a") else 0', '    v, _ := m["a"]')),
    ("shapes", ("    print(xs.sorted())", "    mut ys := xs\n    sort.Slice(ys, func(i, j int) bool { return ys[i] < ys[j] })\n    print(ys)")),
    ("shapes", ('    words := "a b c".split(" ")\n    print(words.len())',
                '    mut nw := 0\n    for _, w := range strings.Fields("a b c")\n        nw += w.len()\n    print(nw)')),
    # Rust
    ("basics", ("fn double(n int) int", "fn double(n: int) -> int")),
    ("flows", ("trait Loud Named", "trait Loud: Named")),
    ("flows", ("fn loudest[T Named]", "pub(crate) fn loudest[T Named]")),
    ("basics", ("fn double(n int) int", "fn double(n int) -> int")),
    ("basics", ("mut total := 0", "let mut total = 0")),
    ("basics", ('name := "ann"', 'let name = "ann";')),
    ("basics", ("xs := [1, 2, 3]", "xs := vec![1, 2, 3]")),
    ("basics", ("xs := [1, 2, 3]", "let xs: Vec<i64> = vec![1, 2, 3];")),
    ("basics", ('name := "ann"', 'let name: String = "ann";')),
    ("shapes", ("print(area(s))", "print(area(*s))")),
    ("basics", ("fn Point.sum(self) int", "fn Point.sum(&self) int")),
    ("basics", ("if w == none", "if w.is_none()")),
    ("basics", ("print(v)", 'println!("{}", v)')),
    ("basics", ('v := m.get("a") else 0', 'v := m.get("a").unwrap_or(0)')),
    ("basics", ("    return n * 2", "    return n * 2;")),
    ("shapes", ("Shape.Circle(r) => 3.0 * r * r", "Shape.Circle(r) => 3.0 * r * r,")),
    ("shapes", ("Shape.Circle(r: 1.0)", "Shape::Circle(r: 1.0)")),
    ("shapes", ("fn parse(t str) int ! ParseError", "fn parse(t str) Result[int, ParseError]")),
    ("shapes", ('return ParseError(why: "empty")', 'return Err(ParseError(why: "empty"))')),
    ("shapes", ('a := parse("12") else 0', 'a := parse("12").unwrap()')),
    ("shapes", ('a := parse("12") else 0', 'a := parse("12").unwrap_or(0)')),
    ("shapes", ('a := parse("12") else 0', 'a := parse("12") or 0')),
    ("shapes", ("fn bump(mut n int)", "fn bump(n &mut int)")),
    ("shapes", ("bump(mut z)", "bump(&mut z)")),
    ("shapes", ("print(i.to_float() / 4.0)", "print(i as float / 4.0)")),
    ("shapes", ("mut z := 4", "let mut z = 4;")),
    ("text", ("fn Dog.speak(self) str", "fn Dog.speak(&self) str")),
    ("text", ("mut total := 0.0", "let mut total: float = 0.0;")),
    ("text", ("fn add(a int, b int) int", "fn add(a: int, b: int) -> int")),
    ("text", ("print(pair.0)", "println!(\"{}\", pair.0)")),
    # JavaScript
    ("basics", ("fn double(n int) int", "function double(n int) int")),
    ("basics", ("if total > 4 and p.sum() == 5", "if total > 4 && p.sum() === 5")),
    ("basics", ("t := not false", "t := !false")),
    ("basics", ("mut total := 0", "let total = 0")),
    ("basics", ('name := "ann"', 'const name = "ann"')),
    ("basics", ("print(xs.len())", "print(xs.length)")),
    ("basics", ("if w == none", "if w === null")),
    ("basics", ("print(v)", "console.log(v)")),
    ("basics", ('v := m.get("a") else 0', 'v := m.get("a") ?? 0')),
    ("basics", ("p := Point(x: 2, y: 3)", "p := new Point(2, 3)")),
    ("basics", ("return self.x + self.y", "return this.x + this.y")),
    ("basics", ("total -= 1", "--total")),
    ("basics", ('print("hi {name}")', "print(`hi ${name}`)")),
    ("shapes", ('print("error: {err.why}")', 'print("error: ${err.why}")')),
    ("shapes", ('label := if i > 5 then "big" else "small"', 'label := i > 5 ? "big" : "small"')),
    ("shapes", ('return ParseError(why: "empty")', 'throw ParseError(why: "empty")')),
    ("shapes", ("count += 1", "++count")),
    ("shapes", ("print(f.floor())", "print(Math.floor(f))")),
    ("text", ('c := "hello".len()', 'c := "hello".length')),
    ("text", ('up := "abc".to_upper()', 'up := "abc".toUpperCase()')),
    ("text", ("n := s.to_int() else 0", "n := parseInt(s)")),
    ("text", ('print("x".repeat(3))', 'print("x".repeat(3));')),
    # Slips of any newcomer
    ("basics", ("mut ys := [4]", "ys := [4]")),
    ("basics", ("xs := [1, 2, 3]", "xs := [1, 2, 3,]")),
    ("basics", ('name := "ann"', "name := 'ann'")),
    ("shapes", ("bump(mut z)", "bump(z)")),
    ("shapes", ("mut z := 4", "z := 4")),
    ("shapes", ("Shape.Circle(r: 1.0), Shape.Square(side: 2.0)", "Circle(r: 1.0), Square(side: 2.0)")),
    ("text", ('d := Dog(name: "rex")', 'd := Dog("rex")')),
    ("text", ("print(add(2, 3))", "print(add(a: 2, 3))")),
    # Slices, loops, conditions and text as each language writes them
    ("loops", ("print(xs[..xs.len() - 1])", "print(xs[:-1])")),
    ("loops", ("print(xs[..xs.len() - 1])", "print(xs[0:-1])")),
    ("loops", ("print(xs[..xs.len() - 1])", "print(xs[..-1])")),
    ("loops", ("print(xs[1..])", "print(xs[1:])")),
    ("loops", ("print(xs[..2])", "print(xs[:2])")),
    ("loops", ("print(xs[xs.len() - 2..])", "print(xs[-2:])")),
    ("loops", ("print(xs[xs.len() - 2..])", "print(xs[-2..])")),
    ("loops", ("print(xs[1..3])", "print(xs[1:3])")),
    ("loops", ("print(xs[1..3])", "print(xs[1:3:1])")),
    ("loops", ("print(xs[1..3])", "print(&xs[1..3])")),
    ("loops", ("n := xs.len()", "n := len(xs)")),
    ("loops", ("n := xs.len()", "n := xs.length")),
    ("loops", ("n := xs.len()", "n := xs.size()")),
    ("loops", ("for i in 0..n", "for i in range(n)")),
    ("loops", ("for i in 0..n", "for i in range(n):")),
    ("loops", ("for i in 0..n", "for i in range(0, n)")),
    ("loops", ("for i in 0..n", "for i := 0; i < n; i++")),
    ("loops", ("for i in 0..n", "for (i := 0; i < n; i++)")),
    ("loops", ("for i in 0..n", "for (int i = 0; i < n; i++)")),
    ("loops", ("for i in 0..n", "for (let i = 0; i < n; i++)")),
    ("loops", ("for i in 0..n", "for i in 0..<n")),
    ("loops", ("for i in 0..n", "for i := range n")),
    ("loops", ("total += xs[i]", "total = total + xs[i]")),
    ("loops", ("total += xs[i]", "total += xs[i];")),
    ("loops", ("k += 1", "k++")),
    ("loops", ("k += 1", "++k")),
    ("loops", ("k += 1", "k++;")),
    ("loops", ("mut k := 0", "var k = 0")),
    ("loops", ("mut k := 0", "let mut k = 0;")),
    ("loops", ("mut k := 0", "int k = 0;")),
    ("loops", ("if w != none", "if w != nil")),
    ("loops", ("if w != none", "if w != null")),
    ("loops", ("if w != none", "if w !== null")),
    ("loops", ("if w != none", "if w is not None")),
    ("loops", ("if w != none", "if w != None")),
    ("loops", ("if w != none", "if (w != NULL)")),
    ("loops", ("if w != none", "if w.is_some()")),
    ("loops", ("if a and b", "if a && b")),
    ("loops", ("if a and b", "if (a && b)")),
    ("loops", ("if a and b", "if a && b {")),
    ("loops", ("if a or not b", "if a || !b")),
    ("loops", ("if a or not b", "if (a || !b)")),
    ("loops", ('label := if total > 5 then "big" else "small"', 'label := total > 5 ? "big" : "small"')),
    ('loops', ('label := if total > 5 then "big" else "small"', 'label := (total > 5) ? "big" : "small"')),
    ('loops', ('label := if total > 5 then "big" else "small"', 'label := "big" if total > 5 else "small"')),
    ('loops', ('label := if total > 5 then "big" else "small"', 'label := if total > 5 { "big" } else { "small" }')),
    ('loops', ('label := if total > 5 then "big" else "small"', 'label := if total > 5 "big" else "small"')),
    ("loops", ("    elif total > 5\n", "    else if total > 5\n")),
    ("loops", ("    elif total > 5\n", "    elif total > 5:\n")),
    ("loops", ("    elif total > 5\n", "    elsif total > 5\n")),
    ("loops", ("    elif total > 5\n", "    else if (total > 5)\n")),
    ("loops", ('print("hi {name}")', 'print(f"hi {name}")')),
    ("loops", ('print("hi {name}")', "print(f'hi {name}')")),
    ("loops", ('print("hi {name}")', 'print("hi {}".format(name))')),
    ("loops", ('print("hi {name}")', 'fmt.Println("hi", name)')),
    ("loops", ('print("hi {name}")', 'fmt.Printf("hi %s\\n", name)')),
    ("loops", ('print("hi {name}")', 'println!("hi {}", name);')),
    ("loops", ('print("hi {name}")', 'console.log(`hi ${name}`)')),
    ("loops", ('print("hi {name}")', 'printf("hi %s\\n", name);')),
    ("loops", ('print("{name} has {total}")', 'print(name + " has " + total)')),
    ("loops", ('print("{name} has {total}")', 'print(name + " has " + str(total))')),
    ("loops", ('print("{name} has {total}")', 'print(f"{name} has {total}")')),
    ("loops", ('print("{name} has {total}")', 'fmt.Println(name, "has", total)')),
    ("loops", ("print(total)", "fmt.Println(total)")),
    ("loops", ("print(total)", "System.out.println(total);")),
    ("loops", ("print(total)", "puts(total)")),
    ("loops", ("acc += word", "acc = acc + word")),
    ("loops", ("acc += word", "acc += word;")),
    ("loops", ("acc += word", "acc.push_str(word)")),
    ("loops", ("acc += word", "acc.push_str(&word);")),
    ("loops", ("acc += word", "acc = acc.concat(word)")),
    ("loops", ("acc += word", "acc += str(word)")),
    ("loops", ("for word in words", "for word in words:")),
    ("loops", ("for word in words", "for _, word := range words")),
    ("loops", ("for word in words", "for (const word of words)")),
    ("loops", ("for word in words", "for word of words")),
    ("loops", ("for word in words", "for (auto word : words)")),
    ("loops", ("print(s.len())", "print(len(s))")),
    ("loops", ("print(s.len())", "print(s.length)")),
    ("loops", ("print(s.len())", "print(s.length())")),
    ("loops", ("print(s.len())", "print(strlen(s))")),
    ("loops", ('print(s.chars()[1..].join(""))', "print(s[1:])")),
    ("loops", ('print(s.chars()[1..].join(""))', "print(s[1..])")),
    ("loops", ('mut acc := ""', 'acc := ""')),
    ("loops", ('mut acc := ""', 'let mut acc = String::new();')),
    ("loops", ('mut acc := ""', 'var acc = ""')),
    ("loops", ("for ch in s.chars()", "for ch in s")),
    ("loops", ("for ch in s.chars()", "for ch in s"), ('rev = "{ch}{rev}"', "rev = ch + rev")),
    ("loops", ('rev = "{ch}{rev}"', "rev = ch + rev")),
    ("loops", ('rev = "{ch}{rev}"', 'rev = "{ch}" + rev')),
    ("loops", ('rev = "{ch}{rev}"', "rev = ch.to_string() + rev")),
    ("loops", ('rev = "{ch}{rev}"', "rev = str(ch) + rev")),
    # Optional chains, casts, conversions, switches and collections as
    # Kotlin, Swift, Java, C, C#, Python, JavaScript and Go write them
    ("others", ('boss := bob.boss?.name else "-"', 'boss := bob.boss?.name ?: "-"')),
    ("others", ('boss := bob.boss?.name else "-"', 'boss := bob.boss?.name ?? "-"')),
    ("others", ('boss := bob.boss?.name else "-"', 'boss := bob.boss?.name or "-"')),
    ("others", ('boss := bob.boss?.name else "-"', 'boss := bob.boss?.name || "-"')),
    ("others", ('nobody := ann.boss?.name else "nobody"', 'nobody := ann.boss!!.name else "nobody"')),
    ("others", ('ann := User(name: "ann", boss: none)', 'ann := User(name: "ann", boss: null)')),
    ("others", ('ann := User(name: "ann", boss: none)', 'ann := User(name: "ann", boss: nil)')),
    ("others", ('ann := User(name: "ann", boss: none)', 'ann := User(name: "ann", boss: None)')),
    ("others", ('ann := User(name: "ann", boss: none)', 'ann := User(name = "ann", boss = none)')),
    ("others", ('ann := User(name: "ann", boss: none)', 'ann := new User("ann", null)')),
    ("others", ('ann := User(name: "ann", boss: none)', 'val ann = User(name = "ann", boss = null)')),
    ("others", ('ann := User(name: "ann", boss: none)', 'let ann = User(name: "ann", boss: nil)')),
    ("others", ("    boss User?", "    boss User | None")),
    ("others", ("    boss User?", "    boss Option[User]")),
    ("others", ("    boss User?", "    boss *User")),
    ("others", ("    match c", "    switch c")),
    ("others", ("    match c", "    when (c)")),
    ("others", ("    match c", "    switch (c)")),
    ("others", ("        Color.Red => 1", "        case Color.Red: 1")),
    ("others", ("        Color.Red => 1", "        case Color.Red => 1")),
    ("others", ("        Color.Red => 1", "        Color.Red -> 1")),
    ("others", ("        Color.Red => 1", "        .Red => 1")),
    ("others", ("        Color.Red => 1", "        Color::Red => 1")),
    ("others", ("        Color.Blue => 3", "        default: 3")),
    ("others", ("        Color.Blue => 3", "        else -> 3")),
    ("others", ("        Color.Blue => 3", "        _ -> 3")),
    ("others", ("    n := x.to_int()", "    n := int(x)")),
    ("others", ("    n := x.to_int()", "    n := x as int")),
    ("others", ("    n := x.to_int()", "    n := (int)x")),
    ("others", ("    n := x.to_int()", "    n := x.toInt()")),
    ("others", ("    n := x.to_int()", "    n := Int(x)")),
    ("others", ("    f := k.to_float()", "    f := float(k)")),
    ("others", ("    f := k.to_float()", "    f := k as float")),
    ("others", ("    f := k.to_float()", "    f := (double)k")),
    ("others", ("    f := k.to_float()", "    f := float64(k)")),
    ("others", ("    f := k.to_float()", "    f := k.toDouble()")),
    ("others", ("    s := k.to_str()", "    s := str(k)")),
    ("others", ("    s := k.to_str()", "    s := k.toString()")),
    ("others", ("    s := k.to_str()", "    s := String(k)")),
    ("others", ("    s := k.to_str()", "    s := k.to_string()")),
    ("others", ("    s := k.to_str()", "    s := strconv.Itoa(k)")),
    ("others", ("    s := k.to_str()", "    s := Integer.toString(k)")),
    ("others", ("    s := k.to_str()", '    s := "" + k')),
    ("others", ("    v := t.to_int() else 0", "    v := int(t)")),
    ("others", ("    v := t.to_int() else 0", "    v := Integer.parseInt(t)")),
    ("others", ("    v := t.to_int() else 0", "    v := t.toInt()")),
    ("others", ("    v := t.to_int() else 0", "    v := t.parse::<i64>().unwrap_or(0)")),
    ("others", ("    v := t.to_int() else 0", "    v := Int(t) ?? 0")),
    ("others", ("    v := t.to_int() else 0", "    v := atoi(t)")),
    ("others", ("    xs.push(3)", "    xs.append(3)")),
    ("others", ("    xs.push(3)", "    xs.push_back(3)")),
    ("others", ("    xs.push(3)", "    xs.add(3)")),
    ("others", ("    xs.push(3)", "    xs += [3]")),
    ("others", ("    xs.push(3)", "    xs.push(3);")),
    ("others", ("    xs.push(3)", "    xs = append(xs, 3)")),
    ("others", ("    mut xs := [1, 2]", "    xs := [1, 2]")),
    ("others", ("    mut xs := [1, 2]", "    var xs = [1, 2]")),
    ("others", ("    mut xs := [1, 2]", "    var xs = mutableListOf(1, 2)")),
    ("others", ("    mut xs := [1, 2]", "    mut xs := vec![1, 2]")),
    ("others", ("    mut xs := [1, 2]", "    mut xs := {1, 2}")),
    ("others", ("    print(xs.len())", "    print(xs.size())")),
    ("others", ("    print(xs.len())", "    print(xs.size)")),
    ("others", ("    print(xs.len())", "    print(xs.count)")),
    ("others", ("    print(xs.len())", "    print(xs.length)")),
    ("others", ("    print(xs.len())", "    print(len(xs))")),
    ("others", ("    print(word.len())", "    print(word.length)")),
    ("others", ("    print(word.len())", "    print(word.length())")),
    ("others", ("    print(word.len())", "    print(word.count)")),
    ("others", ("    print(word.len())", "    print(strlen(word))")),
    ("others", ("    for i in 0..10", "    for (i := 0; i < 10; i += 1)")),
    ("others", ("    for i in 0..10", "    for i := 0; i < 10; i += 1")),
    ("others", ("    for i in 0..10", "    for (int i = 0; i < 10; ++i)")),
    ("others", ("    for i in 0..10", "    for (var i = 0; i < 10; i++)")),
    ("others", ("    for i in 0..10", "    for i in 0 until 10")),
    ("others", ("    for i in 0..10", "    for i in 0..<10")),
    ("others", ("    for i in 0..10", "    for i in (0..10)")),
    ("others", ("    for i in 0..10", "    for i in range(10):")),
    ("others", ("    for i in 0..10", "    for (i in 0 until 10)")),
    ("others", ("        if i % 2 == 0", "        if (i % 2 == 0)")),
    ("others", ("        if i % 2 == 0", "        if i % 2 === 0")),
    ("others", ("        if i % 2 == 0", "        if i % 2 == 0 {")),
    ("others", ("            continue", "            continue;")),
    ("others", ("        total += i", "        total = total + i;")),
    ("others", ('    print("total is {total}")', '    print(f"total is {total}")')),
    ("others", ('    print("total is {total}")', '    print("total is $total")')),
    ("others", ('    print("total is {total}")', '    print("total is ${total}")')),
    ("others", ('    print("total is {total}")', '    print("total is \\(total)")')),
    ("others", ('    print("total is {total}")', '    print("total is " + total)')),
    ("others", ('    print("total is {total}")', '    print("total is " + str(total))')),
    ("others", ('    print("total is {total}")', '    print("total is %d" % total)')),
    ("others", ('    print("total is {total}")', '    System.out.println("total is " + total);')),
    ("others", ('    print("total is {total}")', '    println("total is $total")')),
    ("others", ('    print("total is {total}")', '    printf("total is %d\\n", total);')),
    ("others", ('    print("total is {total}")', '    print("total is", total)')),
    ("others", ('    if word == "hello"', '    if word === "hello"')),
    ("others", ('    if word == "hello"', '    if word.equals("hello")')),
    ("others", ('    if word == "hello"', '    if (word == "hello")')),
    ("others", ('    if word == "hello"', '    if word is "hello"')),
    ("others", ('    if word == "hello"', '    if strcmp(word, "hello") == 0')),
    ("others", ("    if w == none", "    if w == null")),
    ("others", ("    if w == none", "    if w === null")),
    ("others", ("    if w == none", "    if w == nil")),
    ("others", ("    if w == none", "    if w is None")),
    ("others", ("    if w == none", "    if w == None")),
    ("others", ("    if w == none", "    if w.is_none()")),
    ("others", ("    if w == none", "    if w === undefined")),
    ("others", ('    print(m.contains("a"))', '    print("a" in m)')),
    ("others", ('    print(m.contains("a"))', '    print(m.containsKey("a"))')),
    ("others", ('    print(m.contains("a"))', '    print(m.has("a"))')),
    ("others", ('    print(m.contains("a"))', '    print(m.contains_key("a"))')),
    ("others", ("    print(xs.contains(2))", "    print(2 in xs)")),
    ("others", ("    print(xs.contains(2))", "    print(xs.includes(2))")),
    ("others", ("    last := xs[xs.len() - 1]", "    last := xs[-1]")),
    ("others", ("    last := xs[xs.len() - 1]", "    last := xs.last()")),
    ("others", ("    last := xs[xs.len() - 1]", "    last := xs[len(xs) - 1]")),
    ("others", ("    up := word.to_upper()", "    up := word.upper()")),
    ("others", ("    up := word.to_upper()", "    up := word.toUpperCase()")),
    ("others", ("    up := word.to_upper()", "    up := word.uppercased()")),
    ("others", ("    up := word.to_upper()", "    up := strings.ToUpper(word)")),
    ("others", ('    print(word.starts_with("he"))', '    print(word.startswith("he"))')),
    ("others", ('    print(word.starts_with("he"))', '    print(word.startsWith("he"))')),
    ("others", ('    print(word.starts_with("he"))', '    print(word.hasPrefix("he"))')),
    ("others", ('    print(word.starts_with("he"))', '    print(strings.HasPrefix(word, "he"))')),
    ("others", ('    h := half("8") else e\n        print(e.why)\n        0',
                '    h := try half("8") catch e\n        print(e.why)\n        0')),
    ("others", ('    h := half("8") else e\n        print(e.why)\n        0\n    print(h)',
                '    try\n        h := half("8")\n        print(h)\n    except BadInput as e\n        print(e.why)')),
    ("others", ('    z := half("x") else -1', '    z := try half("x") catch -1')),
    ("others", ('    z := half("x") else -1', '    z := half("x") ?: -1')),
    ("others", ('    z := half("x") else -1', '    z := half("x").unwrap_or(-1)')),
    ("others", ('    z := half("x") else -1', '    z := (try? half("x")) ?? -1')),
    ("others", ('    n := text.to_int() else return BadInput(why: "not a number")',
                '    n := text.to_int() else throw BadInput(why: "not a number")')),
    ("others", ('    n := text.to_int() else return BadInput(why: "not a number")',
                '    n := text.to_int() else raise BadInput(why: "not a number")')),
    ("others", ("fn half(text str) int ! BadInput", "fn half(text str) int throws BadInput")),
    ("others", ("fn half(text str) int ! BadInput", "func half(text str) throws -> int")),
    ("others", ("fn code(c Color) int", "fun code(c Color) int")),
    ("others", ("fn code(c Color) int", "fn code(c: Color): int")),
    ("others", ("fn code(c Color) int", "int code(Color c)")),
    ("others", ("fn code(c Color) int", "public static int code(Color c)")),
    ("others", ("enum Color", "enum class Color")),
    ("others", ("struct User", "data class User")),
    ("others", ("struct User", "type User struct")),
    ("others", ("    name str", "    name: String")),
    ("others", ("    name str", "    String name;")),
    ("others", ("    name str", "    name string")),
    ("others", ("    k := 3", "    val k = 3")),
    ("others", ("    k := 3", "    int k = 3;")),
    ("others", ("    k := 3", "    const k = 3;")),
    ("others", ("    k := 3", "    final k = 3")),
    ("others", ("    k := 3", "    k = 3")),
    ("others", ("    k := 3", "    auto k = 3;")),
    ("others", ("    for i in 0..10", "    for (let i = 0; i < 10; i += 1)")),
    ("others", ('    print("total is {total}")', '    println("total is ${total}")')),
    ("others", ('    print("total is {total}")', '    puts("total is #{total}")')),
    ("others", ('    print("total is {total}")', '    console.log("total is $total")')),
    ("others", ('    print("total is {total}")', '    echo("total is $total")')),
    # Generics, optionals, results and closures (edges), as Python, Java,
    # C#, Kotlin, Rust, Go and JavaScript write them
    ("edges", ("    sq := nums.map(|x| x * x)", "    sq := list(map(lambda x: x * x, nums))")),
    ("edges", ("    sq := nums.map(|x| x * x)", "    sq := nums.stream().map(x -> x * x).toList()")),
    ("edges", ("    sq := nums.map(|x| x * x)", "    sq := nums.iter().map(|x| x * x).collect::<Vec<_>>()")),
    ("edges", ("    sq := nums.map(|x| x * x)", "    sq := nums.map { it * it }")),
    ("edges", ("    sq := nums.map(|x| x * x)", "    sq := nums.Select(x => x * x).ToList()")),
    ("edges", ("    sq := nums.map(|x| x * x)", "    sq := nums.map(x => x * x)")),
    ("edges", ("    evens := nums.filter(|x| x % 2 == 0)", "    evens := list(filter(lambda x: x % 2 == 0, nums))")),
    ("edges", ("    evens := nums.filter(|x| x % 2 == 0)", "    evens := nums.filter { it % 2 == 0 }")),
    ("edges", ("    total := nums.sum()", "    total := sum(nums)")),
    ("edges", ("    total := nums.sum()", "    total := nums.reduce((a, b) => a + b, 0)")),
    ("edges", ("    total := nums.sum()", "    total := nums.iter().sum::<i64>()")),
    ("edges", ('    names := ps.map(|p| p.name).join(", ")', '    names := ", ".join([p.name for p in ps])')),
    ("edges", ('    names := ps.map(|p| p.name).join(", ")', '    names := ps.map(|p| p.name).collect::<Vec<_>>().join(", ")')),
    ("edges", ('    names := ps.map(|p| p.name).join(", ")', '    names := ps.joinToString(", ") { it.name }')),
    ("edges", ('    names := ps.map(|p| p.name).join(", ")', '    names := strings.Join(ps.map(|p| p.name), ", ")')),
    ("edges", ("    part := word.slice(0, 2)", "    part := word[0:2]")),
    ("edges", ("    part := word.slice(0, 2)", "    part := word[:2]")),
    ("edges", ("    part := word.slice(0, 2)", "    part := word.substring(0, 2)")),
    ("edges", ("    part := word.slice(0, 2)", "    part := word.Substring(0, 2)")),
    ("edges", ("    part := word.slice(0, 2)", "    part := word[..2]")),
    ("edges", ("    found := best(ps) != none", "    found := best(ps).is_some()")),
    ("edges", ("    found := best(ps) != none", "    found := best(ps).isPresent()")),
    ("edges", ("    found := best(ps) != none", "    found := best(ps).HasValue")),
    ("edges", ("    found := best(ps) != none", "    found := best(ps) is not None")),
    ("edges", ("    found := best(ps) != none", "    found := best(ps) != null")),
    ("edges", ("    found := best(ps) != none", "    found := best(ps) !== undefined")),
    ("edges", ('    same := word == "zyl"', '    same := word.equals("zyl")')),
    ("edges", ('    same := word == "zyl"', '    same := word.Equals("zyl")')),
    ("edges", ('    same := word == "zyl"', '    same := word === "zyl"')),
    ("edges", ('    same := word == "zyl"', '    same := word.eq("zyl")')),
    ("edges", ('    a := lookup(scores, "ann") else 0', '    a := lookup(scores, "ann").unwrap_or(0)')),
    ("edges", ('    a := lookup(scores, "ann") else 0', '    a := lookup(scores, "ann") ?: 0')),
    ("edges", ('    a := lookup(scores, "ann") else 0', '    a := lookup(scores, "ann") ?? 0')),
    ("edges", ('    a := lookup(scores, "ann") else 0', '    a := lookup(scores, "ann").getOrElse(0)')),
    ("edges", ('    a := lookup(scores, "ann") else 0', '    a := lookup(scores, "ann").unwrap()')),
    ("edges", ('    a := lookup(scores, "ann") else 0', '    a := lookup(scores, "ann").expect("ann")')),
    ("edges", ("    v := m.get(k) else return NotFound(key: k)", "    v := m.get(k).ok_or(NotFound(key: k))?")),
    ("edges", ("    v := m.get(k) else return NotFound(key: k)", "    v := m.get(k) ?: throw NotFound(key: k)")),
    ("edges", ("    v := m.get(k) else return NotFound(key: k)", "    v := m.get(k) ?? throw NotFound(key: k)")),
    ("edges", ("    if p := top\n        print(p.name)", "    if let Some(p) = top\n        print(p.name)")),
    ("edges", ("    if p := top\n        print(p.name)", "    if (top != null)\n        print(top.name)")),
    ("edges", ("    if p := top\n        print(p.name)", "    if top is not None:\n        print(top.name)")),
    ("edges", ("    if p := top\n        print(p.name)", "    top?.let { print(it.name) }")),
    ("edges", ("    top := best(ps)", "    val top = best(ps)")),
    ("edges", ("    top := best(ps)", "    Player? top = best(ps);")),
    ("edges", ("    top := best(ps)", "    let top = best(ps);")),
    ("edges", ("    top := best(ps)", "    top: Player? = best(ps)")),
    ("edges", ("fn best[T Scored](xs List[T]) T?", "fn best<T: Scored>(xs: Vec<T>) -> Option<T>")),
    ("edges", ("fn best[T Scored](xs List[T]) T?", "fn best[T: Scored](xs List[T]) T?")),
    ("edges", ("fn best[T Scored](xs List[T]) T?", "fn best<T extends Scored>(xs List<T>) T?")),
    ("edges", ("fn best[T Scored](xs List[T]) T?", "func best[T Scored](xs []T) T?")),
    ("edges", ("fn best[T Scored](xs List[T]) T?", "fn best[T](xs List[T]) T? where T: Scored")),
    ("edges", ("        Event.Batch(items) => items.map(|i| count(i)).sum()",
               "        Event.Batch(items) => items.iter().map(|i| count(i)).sum()")),
    ("edges", ("        Event.Batch(items) => items.map(|i| count(i)).sum()",
               "        Event.Batch(items) => items.sumOf { count(it) }")),
    ("edges", ("        Event.Batch(items) => items.map(|i| count(i)).sum()",
               "        Event.Batch(items) => items.Sum(i => count(i))")),
    ("edges", ("        Event.Batch(items) => items.map(|i| count(i)).sum()",
               "        Event.Batch(items) => sum(count(i) for i in items)")),
    ("edges", ("        Event.Join(_) => 1", "        Event::Join(_) => 1,")),
    ("edges", ("        Event.Join(_) => 1", "        case Event.Join(_): return 1")),
    ("edges", ("        Event.Join(_) => 1", "        is Event.Join -> 1")),
    ("edges", ("    for x in xs", "    for (x in xs)")),
    ("edges", ("    for x in xs", "    for (T x : xs)")),
    ("edges", ("    for x in xs", "    for _, x := range xs")),
    ("edges", ("    for x in xs", "    foreach (var x in xs)")),
    ("edges", ("    for x in xs", "    for x in xs.iter()")),
    ("edges", ("    for x in xs", "    for (const x of xs)")),
    ("edges", ("            if x.score() > t.score()", "            if x.score > t.score")),
    ("edges", ("        self.points", "        return self.points;")),
    ("edges", ("        self.points", "        this.points")),
    ("edges", ("    print(b)", '    println!("{}", b);')),
    ("edges", ("    print(b)", "    fmt.Println(b)")),
    ("edges", ("    print(b)", "    System.out.println(b);")),
    ("edges", ("    print(b)", "    Console.WriteLine(b);")),
    ("edges", ("    print(b)", "    console.log(b)")),
    ("edges", ("    print(b)", "    print(b, end='')")),
    ("edges", ("error struct NotFound", "class NotFound(Exception):")),
    ("edges", ("error struct NotFound", "struct NotFound")),
    ("edges", ("fn lookup(m Map[str, int], k str) int ! NotFound", "fn lookup(m Map[str, int], k str) Result<int, NotFound>")),
    ("edges", ("fn lookup(m Map[str, int], k str) int ! NotFound",
               "fn lookup(m: HashMap<String, i32>, k: &str) -> Result<i32, NotFound>")),
    ("edges", ("fn lookup(m Map[str, int], k str) int ! NotFound", "fn lookup(m Map[str, int], k str) (int, error)")),
    ("edges", ("fn lookup(m Map[str, int], k str) int ! NotFound", "fn lookup(m Map[str, int], k str) int throws NotFound")),
    ("edges", ('    ps := [Player(name: "ann", points: 3), Player(name: "bob", points: 7)]',
               '    ps := [Player{name: "ann", points: 3}, Player{name: "bob", points: 7}]')),
    ("edges", ('    ps := [Player(name: "ann", points: 3), Player(name: "bob", points: 7)]',
               '    ps := [new Player("ann", 3), new Player("bob", 7)]')),
    ("edges", ('    ps := [Player(name: "ann", points: 3), Player(name: "bob", points: 7)]',
               '    ps := listOf(Player(name = "ann", points = 3), Player(name = "bob", points = 7))')),
    ("edges", ('    ps := [Player(name: "ann", points: 3), Player(name: "bob", points: 7)]',
               '    ps := vec![Player { name: "ann".to_string(), points: 3 }, Player { name: "bob".to_string(), points: 7 }]')),
    ("edges", ('    scores := {"ann": 3}', '    scores := map[string]int{"ann": 3}')),
    ("edges", ('    scores := {"ann": 3}', '    scores := mapOf("ann" to 3)')),
    ("edges", ('    scores := {"ann": 3}', '    scores := HashMap::from([("ann", 3)])')),
    ("edges", ('    scores := {"ann": 3}', '    scores := dict(ann=3)')),
    ("edges", ('    scores := {"ann": 3}', '    Map<String, Integer> scores = Map.of("ann", 3);')),
    ("edges", ('    word := "zyl"', '    String word = "zyl";')),
    ("edges", ('    word := "zyl"', '    string word = "zyl";')),
    ("edges", ('    word := "zyl"', '    word: str = "zyl"')),
    ("edges", ('    word := "zyl"', '    let word = String::from("zyl");')),
    ("edges", ("    nums := [1, 2, 3]", "    int[] nums = [1, 2, 3];")),
    ("edges", ("    nums := [1, 2, 3]", "    nums := vec![1, 2, 3]")),
    ("edges", ("    nums := [1, 2, 3]", "    nums := []int{1, 2, 3}")),
    ("edges", ("    nums := [1, 2, 3]", "    nums := listOf(1, 2, 3)")),
    ("edges", ("    nums := [1, 2, 3]", "    nums := new int[] {1, 2, 3}")),
    ("edges", ("    nums := [1, 2, 3]", "    nums := List.of(1, 2, 3)")),
    ("edges", ("    nums := [1, 2, 3]", "    nums := arrayOf(1, 2, 3)")),
    ("edges", ("    first := nums[0]", "    first := nums.get(0)")),
    ("edges", ("    first := nums[0]", "    first := nums.first().unwrap()")),
    ("edges", ("    first := nums[0]", "    first := nums[0];")),
    ("edges", ("    mut top := xs.get(0)", "    var top: T? = null")),
    ("edges", ("    mut top := xs.get(0)", "    let mut top = xs.get(0);")),
    ("edges", ("    mut top := xs.get(0)", "    mut top := none")),
    # Interfaces, enums with payloads, operators, default arguments,
    # comprehensions, division, slices, characters, ternaries, errors, tasks
    # and loops (forms), as each language writes them in a first program
    ("forms", ("trait Shape", "interface Shape")),
    ("forms", ("trait Shape", "protocol Shape")),
    ("forms", ("enum Token", "sealed class Token")),
    ("forms", ("enum Token", "class Token")),
    ("forms", ("enum Token", "enum Token:")),
    ("forms", ("    Num(value int)\n    Word(text str)\n    End", "    case Num(value int)\n    case Word(text str)\n    case End")),
    ("forms", ("    Num(value int)", "    Num(value int),")),
    ("forms", ("    End", "    End,")),
    ("forms", ('        Token.Num(v) => "num {v}"', '        Token.Num(v) -> "num {v}"')),
    ("forms", ('        Token.Num(v) => "num {v}"', '        Token::Num(v) => "num {v}"')),
    ("forms", ('        Token.Num(v) => "num {v}"', '        Token.Num(v): "num {v}"')),
    ("forms", ('        Token.End => "end"', '        Token.End => "end",')),
    ("forms", ('        Token.Num(v) => "num {v}"', '        Token.Num(v) => { "num {v}" }')),
    ("forms", ('    a := m.get("a") else 0', '    a := m.get("a") else { 0 }')),
    ("forms", ("    squares := [x * x for x in nums if x > 2]", "    squares := nums.filter(|x| { x > 2 }).map(|x| x * x)")),
    ("forms", ('    toks := [Token.Num(7), Token.Word("hi"), Token.End]', '    toks := [Token::Num(7), Token::Word("hi"), Token::End]')),
    ("forms", ('    toks := [Token.Num(7), Token.Word("hi"), Token.End]', '    toks := [Num(7), Word("hi"), End]')),
    ("forms", ('    toks := [Token.Num(7), Token.Word("hi"), Token.End]', '    toks := [Token.Num{value: 7}, Token.Word{text: "hi"}, Token.End]')),
    ("forms", ("    v := Vec2(x: 1, y: 2) + Vec2(x: 3, y: 4)", "    v := Vec2{x: 1, y: 2} + Vec2{x: 3, y: 4}")),
    ("forms", ("    v := Vec2(x: 1, y: 2) + Vec2(x: 3, y: 4)", "    v := new Vec2(1, 2) + new Vec2(3, 4)")),
    ("forms", ("    fn add(self, other Vec2) Vec2", "    fn add(self, other: Vec2) -> Vec2")),
    ("forms", ("    fn add(self, other Vec2) Vec2", "    fn add(&self, other &Vec2) Vec2")),
    ("forms", ("        self.w * self.h", "        return this.w * this.h")),
    ("forms", ("    fn add(self, other Vec2) Vec2", "    fn __add__(self, other Vec2) Vec2")),
    ("forms", ("    fn add(self, other Vec2) Vec2", "    fn plus(self, other Vec2) Vec2")),
    ("forms", ("    mut counts := [0, 0, 0]", "    mut counts := vec![0; nums.len() - 2]")),
    ("forms", ('    print(greet("bob", greeting: "hey"))', '    print(greet(name: "bob", "hey"))')),
    ("forms", ('fn greet(name str, greeting str = "hello") str', 'fn greet(name: str, greeting: str = "hello") str')),
    ("forms", ('fn greet(name str, greeting str = "hello") str', 'fn greet(name str, greeting = "hello") str')),
    ("forms", ('    print(greet("bob", greeting: "hey"))', '    print(greet("bob", greeting="hey"))')),
    ("forms", ('    print(greet("bob", greeting: "hey"))', '    print(greet("bob", "hey"))')),
    ("forms", ("fn total(xs List[int]) int", "fn total(xs ...int) int")),
    ("forms", ("    print(total([1, 2, 3]))", "    print(total(1, 2, 3))")),
    ("forms", ("    squares := [x * x for x in nums if x > 2]", "    squares := nums.filter { it > 2 }.map { it * it }")),
    ("forms", ("    squares := [x * x for x in nums if x > 2]", "    squares := nums.Where(x => x > 2).Select(x => x * x).ToList()")),
    ("forms", ("    squares := [x * x for x in nums if x > 2]", "    squares := nums.iter().filter(|x| x > 2).map(|x| x * x).collect()")),
    ("forms", ("    squares := [x * x for x in nums if x > 2]", "    squares := nums.filter(x => x > 2).map(x => x * x)")),
    ("forms", ('    lens := {w: w.len() for w in ["a", "bb"]}', '    lens := {w: len(w) for w in ["a", "bb"]}')),
    ("forms", ("    half := 7 / 2", "    half := 7 // 2")),
    ("forms", ("    half := 7 / 2", "    half := Math.floor(7 / 2)")),
    ("forms", ("    exact := 7.0 / 2.0", "    exact := float(7) / 2")),
    ("forms", ("    exact := 7.0 / 2.0", "    exact := (double) 7 / 2")),
    ("forms", ('    print("{half} {exact}")', '    print(f"{half} {exact}")')),
    ("forms", ('    print("{half} {exact}")', '    print(`${half} ${exact}`)')),
    ("forms", ('    print("{half} {exact}")', '    print($"{half} {exact}")')),
    ("forms", ('    print("{half} {exact}")', '    print("%d %f" % (half, exact))')),
    ("forms", ('    print("{half} {exact}")', '    print("{} {}".format(half, exact))')),
    ("forms", ('    print("{half} {exact}")', '    print("\\(half) \\(exact)")')),
    ("forms", ('    print("{n:>4}|{exact:.3}")', '    print(f"{n:>4}|{exact:.3f}")')),
    ("forms", ("    mid := nums[1..3]", "    mid := nums[1:3]")),
    ("forms", ("    mid := nums[1..3]", "    mid := nums[1..<3]")),
    ("forms", ("    tail := nums[2..]", "    tail := nums[2:]")),
    ("forms", ("    c := word.chars()[0]", "    c := word[0]")),
    ("forms", ("    c := word.chars()[0]", "    c := word.chars()[0].to_string()")),
    ("forms", ("    print(c)", '    if c == "h"\n        print(c)')),
    ("forms", ("    print(word.slice(1, 3))", "    print(word[1:3])")),
    ("forms", ("    print(word.slice(1, 3))", "    print(word[1..3])")),
    ("forms", ("    print(word.slice(1, 3))", "    print(word.substring(1, 3))")),
    ("forms", ('    big := if half > 2 then "big" else "small"', '    big := half > 2 ? "big" : "small"')),
    ("forms", ('    big := if half > 2 then "big" else "small"', '    big := "big" if half > 2 else "small"')),
    ("forms", ('    big := if half > 2 then "big" else "small"', '    big := if (half > 2) "big" else "small"')),
    ("forms", ('    big := if half > 2 then "big" else "small"', '    big := if half > 2 { "big" } else { "small" }')),
    ("forms", ('        return Empty(what: "text")', '        throw Empty(what: "text")')),
    ("forms", ('        return Empty(what: "text")', '        return Err(Empty(what: "text"))')),
    ("forms", ('        return Empty(what: "text")', '        return nil, Empty(what: "text")')),
    ("forms", ("    words[0]", "    return words[0], nil")),
    ("forms", ("fn first_word(text str) str ! Empty", "fn first_word(text str) str throws Empty")),
    ("forms", ("fn first_word(text str) str ! Empty", "fn first_word(text str) Result[str, Empty]")),
    ("forms", ('    none_word := first_word("") else "none"', '    none_word := first_word("") ?? "none"')),
    ("forms", ('    none_word := first_word("") else "none"', '    none_word := first_word("").unwrap_or("none")')),
    ("forms", ('    w := first_word("  zyl rocks") else e\n        print("no {e.what}")\n        ""\n    print(w)',
               '    try\n        w := first_word("  zyl rocks")\n        print(w)\n    catch (e Empty)\n        print("no {e.what}")')),
    ("forms", ('    a := m.get("a") else 0', '    a := m["a"] ?? 0')),
    ("forms", ('    a := m.get("a") else 0', '    a := m.get("a", 0)')),
    ("forms", ('    a := m.get("a") else 0', '    a := m.getOrDefault("a", 0)')),
    ("forms", ('    if b := m.get("b")', '    if let Some(b) = m.get("b")')),
    ("forms", ('    if b := m.get("b")', '    if b, ok := m["b"]; ok')),
    ("forms", ("fn square(n int) int", "async fn square(n int) int")),
    ("forms", ("fn square(n int) int", "async def square(n int) int")),
    ("forms", ("    t := spawn square(6)\n    print(t.wait()?)", "    t := spawn square(6)\n    print(await t)")),
    ("forms", ("    print(t.wait()?)", "    print(t.wait())")),
    ("forms", ("    t := spawn square(6)\n    print(t.wait()?)", "    t := go square(6)\n    x := await t\n    print(x)")),
    ("forms", ("    t := spawn square(6)", "    t := async square(6)")),
    ("forms", ("    mut counts := [0, 0, 0]", "    counts := [0, 0, 0]")),
    ("forms", ("    mut counts := [0, 0, 0]", "    mut counts := new int[3]")),
    ("forms", ("    mut counts := [0, 0, 0]", "    var counts = new int[3];")),
    ("forms", ("    mut counts := [0, 0, 0]", "    int[] counts = new int[3];")),
    ("forms", ("    mut counts := [0, 0, 0]", "    mut counts := vec![0; 3]")),
    ("forms", ("    for i in 0..counts.len()", "    for i in range(len(counts)):")),
    ("forms", ("    for i in 0..counts.len()", "    for (int i = 0; i < counts.size(); i++)")),
    ("forms", ("        n2 := n * 2\n        print(n2)", "        n := n * 2\n        print(n)")),
    ("forms", ("    n := 3", "    var n = 3")),
    ("forms", ("    n := 3", "    val n = 3")),
    ("forms", ("    n := 3", "    n: int = 3")),
    ("forms", ("    n := 3", "    auto n = 3;")),
    ("forms", ("    mut shapes := List[any Shape]()", "    mut shapes := List[Shape]()")),
    ("forms", ("    mut shapes := List[any Shape]()", "    mut shapes := []Shape{}")),
    ("forms", ("    mut shapes := List[any Shape]()", "    mut shapes := new List<Shape>()")),
    ("forms", ("    shapes.push(r)", "    shapes.append(r)")),
    ("forms", ("    for s in shapes", "    for s in shapes.iter()")),
    # Ruby, PHP, C++ and TypeScript in a first program, and the number
    # suffixes and one-line blocks of C, Java, Kotlin, Swift and C#
    ("basics", ("fn double(n int) int\n    return n * 2", "def double(n)\n    return n * 2\nend")),
    ("basics", ('    print("hi {name}")', '    puts "hi #{name}"')),
    ("basics", ('    print("hi {name}")', '    puts("hi #{name}")')),
    ("basics", ("    print(xs.len())", "    print(xs.length)")),
    ("basics", ("    print(xs.len())", "    print(xs.size)")),
    ("basics", ("    ys.push(5)", "    ys << 5")),
    ("basics", ("    if w == none", "    if w.nil?")),
    ("basics", ("    if w == none", "    if w === null")),
    ("basics", ("    if w == none", "    if w === undefined")),
    ("basics", ("    if w == none", "    if (is_null($w))")),
    ("basics", ("    if w == none", "    if w == nullptr")),
    ("basics", ("    for i in 0..3", "    for i in 0...3")),
    ("basics", ("    for i in 0..3", "    (0...3).each do |i|")),
    ("basics", ("    for i in 0..3", "    3.times do |i|")),
    ("basics", ("    for i in 0..3", "    for (let i = 0; i < 3; i++)")),
    ("basics", ("    for i in 0..3", "    for ($i = 0; $i < 3; $i++)")),
    ("basics", ("    while total > 10", "    until total <= 10")),
    ("basics", ("    t := not false", "    t := !false")),
    ("basics", ('    name := "ann"', '    $name = "ann";')),
    ("basics", ('    name := "ann"', '    let name: string = "ann"')),
    ("basics", ('    name := "ann"', '    const name: string = "ann";')),
    ("basics", ('    name := "ann"', '    std::string name = "ann";')),
    ("basics", ('    print("hi {name}")', '    echo "hi $name";')),
    ("basics", ('    print("hi {name}")', '    std::cout << "hi " << name << std::endl;')),
    ("basics", ('    print("hi {name}")', '    console.log(`hi ${name}`)')),
    ("basics", ("    for k, c in m", "    m.each do |k, c|")),
    ("basics", ("    for k, c in m", "    foreach ($m as $k => $c)")),
    ("basics", ("    for k, c in m", "    for (const [k, c] of Object.entries(m))")),
    ("basics", ("    for k, c in m", "    for (auto& [k, c] : m)")),
    ("basics", ("    for c in m.values()", "    for (const c of m.values())")),
    ("basics", ("    for i, x in xs.enumerate()", "    xs.each_with_index do |x, i|")),
    ("basics", ("    for i, x in xs.enumerate()", "    xs.forEach((x, i) =>")),
    ("basics", ("fn double(n int) int", "function double(n: number): number")),
    ("basics", ("fn double(n int) int", "function double($n)")),
    ("basics", ("fn double(n int) int", "int double(int n)")),
    ("basics", ("fn double(n int) int", "auto double(int n) -> int")),
    ("basics", ("    return self.x + self.y", "    return @x + @y")),
    ("basics", ("    return self.x + self.y", "    return $this->x + $this->y;")),
    ("basics", ("    return self.x + self.y", "    return this->x + this->y;")),
    ("text", ("    n := s.to_int() else 0", "    n := s.to_i")),
    ("text", ("    n := s.to_int() else 0", "    n := intval($s)")),
    ("text", ("    n := s.to_int() else 0", "    n := std::stoi(s)")),
    ("text", ("    n := s.to_int() else 0", "    n := parseInt(s)")),
    ("text", ('    up := "abc".to_upper()', '    up := "abc".upcase')),
    ("text", ('    up := "abc".to_upper()', '    up := strtoupper("abc")')),
    ("text", ('    up := "abc".to_upper()', '    up := "abc".toUpperCase()')),
    ("text", ('    print("abc".contains("b"))', '    print("abc".include?("b"))')),
    ("text", ('    print("abc".contains("b"))', '    print(str_contains("abc", "b"))')),
    ("text", ('    print("abc".contains("b"))', '    print("abc".includes("b"))')),
    ("text", ('    print(parts.join(", "))', '    print(implode(", ", parts))')),
    ("text", ('    c := "hello".len()', '    c := strlen("hello")')),
    ("text", ('    c := "hello".len()', '    c := "hello".length()')),
    ("text", ('    print("x".repeat(3))', '    print("x" * 3)')),
    ("text", ('    print("x".repeat(3))', '    print(str_repeat("x", 3))')),
    ("text", ("    print(d.speak())", "    print(d->speak())")),
    ("text", ("    print(pair.0)", "    print(pair[0])")),
    ("text", ("    print(pair.0)", "    print(std::get<0>(pair))")),
    ("text", ("    total += 1.5", "    total += 1.5f")),
    ("text", ("    mut total := 0.0", "    mut total := 0f")),
    ("text", ("    mut total := 0.0", "    mut total := 0.0d")),
    ("text", ('fn Dog.speak(self) str\n    return "{self.name} says woof"', 'fn Dog.speak(self) str\n    "#{@name} says woof"')),
    ("text", ('fn add(a int, b int) int', 'fn add(a: number, b: number): number')),
    ("shapes", ("    print(i % 3)", "    print(i.mod(3))")),
    ("shapes", ("    print(f.floor())", "    print(Math.floor(f))")),
    ("shapes", ("    print(f.floor())", "    print(floor(f))")),
    ("shapes", ("    print(xs.sorted())", "    print(xs.sort)")),
    ("shapes", ("    print(xs.sorted())", "    print(sorted(xs))")),
    ("shapes", ("    first := xs.first() else 0", "    first := xs.first")),
    ("shapes", ("    first := xs.first() else 0", "    first := xs.first ?? 0")),
    ("shapes", ("    first := xs.first() else 0", "    first := xs.front()")),
    ("shapes", ('    label := if i > 5 then "big" else "small"', '    label := i > 5 ? "big" : "small";')),
    ("shapes", ('    label := if i > 5 then "big" else "small"', '    label := if i > 5 then { "big" } else { "small" }')),
    ("shapes", ('    label := if i > 5 then "big" else "small"', '    label := (i > 5) ? "big" : "small"')),
    ("shapes", ("    print(i.to_float() / 4.0)", "    print(i.to_f / 4.0)")),
    ("shapes", ("    print(i.to_float() / 4.0)", "    print(i / 4.0f)")),
    ("shapes", ("    print(i.to_float() / 4.0)", "    print((double)i / 4.0)")),
    ("shapes", ("    print(i.to_float() / 4.0)", "    print(static_cast<double>(i) / 4.0)")),
    ("shapes", ('    words := "a b c".split(" ")', '    words := explode(" ", "a b c")')),
    ("shapes", ("    count += 1", "    count++")),
    ("shapes", ("    count += 1", "    $count++;")),
    ("shapes", ("    bump(mut z)", "    bump(&z)")),
    ("shapes", ("fn bump(mut n int)", "fn bump(n: inout Int)")),
    ("shapes", ("fn bump(mut n int)", "void bump(int& n)")),
    ("shapes", ('Shape.Square(_) => "square"', 'Shape.Square(..) => "square"')),
    ("shapes", ('_ if sides == SIDES => print("four")', 'SIDES => print("four")')),
    ("shapes", ("print(f.ln())", "print(log(f))")),
    ("loops", ("        total += xs[i]", "        total += xs.at(i)")),
    ("loops", ("    print(xs[1..3])", "    print(xs.slice(1, 3))")),
    ("loops", ("    print(xs[1..3])", "    print(xs[1, 2])")),
    ("loops", ("    print(xs[1..3])", "    print(array_slice(xs, 1, 2))")),
    ("loops", ("    print(xs[..2])", "    print(xs.take(2))")),
    ("loops", ("    print(xs[..2])", "    print(xs.first(2))")),
    ("loops", ("    if a and b", "    if a && b")),
    ("loops", ("    if a or not b", "    if a || !b")),
    ("loops", ("    elif total > 5", "    elsif total > 5")),
    ("loops", ("    elif total > 5", "    elseif (total > 5)")),
    ("loops", ("    elif total > 5", "    } else if (total > 5) {")),
    ("loops", ("        acc += word", "        acc .= word")),
    ("loops", ("        acc += word", "        acc << word")),
    ("loops", ('    print(s.chars()[1..].join(""))', '    print(s[1..])')),
    ("loops", ('    print(s.chars()[1..].join(""))', '    print(s.substr(1))')),
    ("loops", ('    print(s.chars()[1..].join(""))', '    print(s.substring(1))')),
    ("loops", ("    for ch in s.chars()", "    s.each_char do |ch|")),
    ("loops", ("    for ch in s.chars()", "    for (char ch : s)")),
    ("loops", ("    for ch in s.chars()", "    for (const ch of s)")),
    ("loops", ("    for word in words", "    words.each { |word|")),
    ("edges", ("    sq := nums.map(|x| x * x)", "    sq := nums.map { |x| x * x }")),
    ("edges", ("    sq := nums.map(|x| x * x)", "    sq := nums.map(&:abs)")),
    ("edges", ("    sq := nums.map(|x| x * x)", "    sq := nums.map((x) => x * x)")),
    ("edges", ("    sq := nums.map(|x| x * x)", "    sq := nums.map(|x| { x * x })")),
    ("edges", ("    sq := nums.map(|x| x * x)", "    sq := array_map(fn($x) => $x * $x, nums)")),
    ("edges", ("    evens := nums.filter(|x| x % 2 == 0)", "    evens := nums.select { |x| x.even? }")),
    ("edges", ("    evens := nums.filter(|x| x % 2 == 0)", "    evens := nums.filter(|x| { x % 2 == 0 })")),
    ("edges", ("    total := nums.sum()", "    total := nums.reduce((a, b) => a + b, 0)")),
    ("edges", ("    total := nums.sum()", "    total := nums.inject(:+)")),
    ("edges", ("    total := nums.sum()", "    total := array_sum(nums)")),
    ("edges", ("    total := nums.sum()", "    total := std::accumulate(nums.begin(), nums.end(), 0)")),
    ("edges", ('    names := ps.map(|p| p.name).join(", ")', '    names := ps.map(&:name).join(", ")')),
    ("edges", ('    names := ps.map(|p| p.name).join(", ")', '    names := ps.map(p => p.name).join(", ")')),
    ("edges", ("    first := nums[0]", "    first := nums.first")),
    ("edges", ("    part := word.slice(0, 2)", "    part := word[0, 2]")),
    ("edges", ("    part := word.slice(0, 2)", "    part := word[0..2]")),
    ("edges", ("    part := word.slice(0, 2)", "    part := substr(word, 0, 2)")),
    ("edges", ("    same := word == \"zyl\"", "    same := word === \"zyl\"")),
    ("edges", ("    found := best(ps) != none", "    found := !best(ps).nil?")),
    ("edges", ("    found := best(ps) != none", "    found := best(ps) !== null")),
    ("edges", ("        Event.Leave(_) => -1", "        Event.Leave(_) => { -1 }")),
    ("edges", ("trait Scored", "module Scored")),
    ("edges", ("impl Scored for Player", "class Player implements Scored")),
    ("edges", ("impl Scored for Player", "extension Player: Scored")),
    ("others", ('    boss := bob.boss?.name else "-"', '    boss := bob.boss&.name || "-"')),
    ("others", ('    boss := bob.boss?.name else "-"', '    boss := bob.boss?.name ?? "-"')),
    ("others", ('    boss := bob.boss?.name else "-"', '    boss := bob.boss?->name ?? "-"')),
    ("others", ("    n := x.to_int()", "    n := x.to_i")),
    ("others", ("    n := x.to_int()", "    n := (int)x")),
    ("others", ("    n := x.to_int()", "    n := Math.trunc(x)")),
    ("others", ("    s := k.to_str()", "    s := k.to_s")),
    ("others", ("    s := k.to_str()", "    s := std::to_string(k)")),
    ("others", ("    s := k.to_str()", "    s := strval(k)")),
    ("others", ("    s := k.to_str()", "    s := k.toString()")),
    ("others", ("    s := k.to_str()", "    s := String(k)")),
    ("others", ("    f := k.to_float()", "    f := k.to_f")),
    ("others", ("    f := k.to_float()", "    f := k.toDouble()")),
    ("others", ('    print(m.contains("a"))', '    print(m.key?("a"))')),
    ("others", ('    print(m.contains("a"))', '    print(m.has_key("a"))')),
    ("others", ('    print(m.contains("a"))', '    print(array_key_exists("a", m))')),
    ("others", ('    print(m.contains("a"))', '    print(m.count("a") > 0)')),
    ("others", ('    print(m.contains("a"))', '    print("a" in m)')),
    ("others", ("    print(xs.contains(2))", "    print(xs.include?(2))")),
    ("others", ("    print(xs.contains(2))", "    print(in_array(2, xs))")),
    ("others", ("    print(xs.contains(2))", "    print(xs.includes(2))")),
    ("others", ("    last := xs[xs.len() - 1]", "    last := xs[-1]")),
    ("others", ("    last := xs[xs.len() - 1]", "    last := xs.last")),
    ("others", ("    last := xs[xs.len() - 1]", "    last := xs.back()")),
    ("others", ("    last := xs[xs.len() - 1]", "    last := end(xs)")),
    ("others", ("    last := xs[xs.len() - 1]", "    last := xs.at(-1)")),
    ("others", ('    print(word.starts_with("he"))', '    print(word.start_with?("he"))')),
    ("others", ('    print(word.starts_with("he"))', '    print(word.startsWith("he"))')),
    ("others", ('    print(word.starts_with("he"))', '    print(str_starts_with(word, "he"))')),
    ("others", ("        if i % 2 == 0\n            continue", "        next if i % 2 == 0")),
    ("others", ("        if i % 2 == 0\n            continue", "        if i.even?\n            next")),
    ("others", ("    xs.push(3)", "    xs.push_back(3)")),
    ("others", ("    xs.push(3)", "    array_push(xs, 3)")),
    ("others", ("    xs.push(3)", "    xs[] = 3")),
    ("forms", ("    for s in shapes", "    for (const auto& s : shapes)")),
    ("forms", ("    for s in shapes", "    for s in shapes do")),
    ("forms", ("    n := 3", "    let n: number = 3")),
    ("forms", ("    n := 3", "    int n{3};")),
    ("forms", ("    half := 7 / 2", "    half := intdiv(7, 2)")),
    ("forms", ("    half := 7 / 2", "    half := 7.div(2)")),
    ("forms", ("    exact := 7.0 / 2.0", "    exact := 7f / 2f")),
    ("forms", ("    exact := 7.0 / 2.0", "    exact := 7.0f / 2.0f")),
    ("forms", ("    exact := 7.0 / 2.0", "    exact := 7d / 2d")),
    ("forms", ("    exact := 7.0 / 2.0", "    exact := 7.fdiv(2)")),
    ("forms", ('    big := if half > 2 then "big" else "small"', '    big := if half > 2 then { "big" } else { "small" }')),
    ("forms", ('    big := if half > 2 then "big" else "small"', '    big := when { half > 2 -> "big" else -> "small" }')),
    ("forms", ('    big := if half > 2 then "big" else "small"', '    big := match (true) { half > 2 => "big", default => "small" }')),
    ("forms", ('        Token.Num(v) => "num {v}"', '        Token.Num(v) => { return "num {v}" }')),
    ("forms", ('        Token.End => "end"', '        Token.End => { "end" }')),
    ("forms", ('    lens := {w: w.len() for w in ["a", "bb"]}', '    lens := ["a", "bb"].to_h { |w| [w, w.length] }')),
    ("forms", ("    print(t.wait()?)", "    print(t.join())")),
    ("forms", ("    print(t.wait()?)", "    print(t.get())")),
    ("forms", ("    print(t.wait()?)", "    print(t.value)")),
    ("forms", ("    print(t.wait()?)", "    print(t.Result)")),
    ("forms", ("    t := spawn square(6)", "    t := std::async(square, 6)")),
    ("forms", ("    t := spawn square(6)", "    t := Task.Run(() => square(6))")),
    ("forms", ("    t := spawn square(6)", "    t := Thread.new { square(6) }")),
    ("tasks", ("    jobs := Channel[int](10)", "    jobs := make(chan int, 10)")),
    ("tasks", ("    jobs := Channel[int](10)", "    jobs := Queue.new")),
    ("tasks", ("        results.send(j * 2)", "        results <- j * 2")),
    ("tasks", ("        results.send(j * 2)", "        results.push(j * 2)")),
    ("tasks", ("        jobs.send(j)", "        jobs << j")),
    ("tasks", ("        sum += results.recv() else 0", "        sum += <-results")),
    ("tasks", ("        sum += results.recv() else 0", "        sum += results.pop")),
    ("tasks", ("        sum += results.recv() else 0", "        sum += results.take()")),
    ("tasks", ("    jobs.close()", "    close(jobs)")),
    ("tasks", ("        g.add(spawn worker(jobs, results))", "        g.add(go worker(jobs, results))")),
    ("tasks", ("        g.add(spawn worker(jobs, results))", "        go worker(jobs, results)")),
    ("tasks", ("    for j in 1..=4", "    for j in 1...4")),
    ("tasks", ("    for j in 1..=4", "    (1..4).each do |j|")),
    ("tasks", ("    for j in 1..=4", "    for (int j = 1; j <= 4; ++j)")),
    # Generics, traits, closures, optionals, results, match, generators,
    # tasks and channels (flows), as each language writes them
    ("flows", ("trait Named", "interface Named")),
    ("flows", ("trait Named", "protocol Named")),
    ("flows", ("trait Named", "type Named interface")),
    ("flows", ("impl Named for Cat", "impl Cat: Named")),
    ("flows", ("impl Named for Cat", "extension Cat: Named")),
    ("flows", ("    fn name(self) str\n        self.nick", "    fn name(&self) -> String\n        self.nick")),
    ("flows", ("    fn name(self) str\n        self.nick", "    fn name(self) str\n        return self.nick;")),
    ("flows", ("struct Pair[T]", "struct Pair<T>")),
    ("flows", ("struct Pair[T]", "class Pair<T>")),
    ("flows", ("fn Pair.swap(self) Pair[T]", "fn Pair.swap(self) Pair<T>")),
    ("flows", ("fn Pair.swap(self) Pair[T]", "fn Pair.swap[T](self) Pair[T]")),
    ("flows", ("fn loudest[T Named](xs List[T]) str", "fn loudest<T: Named>(xs: List<T>) -> str")),
    ("flows", ("fn loudest[T Named](xs List[T]) str", "fn loudest[T: Named](xs List[T]) str")),
    ("flows", ("fn loudest[T Named](xs List[T]) str", "fn loudest<T extends Named>(xs List[T]) str")),
    ("flows", ("fn loudest[T Named](xs List[T]) str", "fn loudest[T](xs List[T]) str where T: Named")),
    ("flows", ("fn loudest[T Named](xs List[T]) str", "fn loudest(xs List[any Named]) str")),
    ("flows", ("        if x.name().len() > best.len()", "        if len(x.name()) > len(best)")),
    ("flows", ("        if x.name().len() > best.len()", "        if x.name.len() > best.len()")),
    ("flows", ("fn evens(n int) Seq[int]", "fn evens(n int) Iterator[int]")),
    ("flows", ("fn evens(n int) Seq[int]", "fn evens(n int) -> impl Iterator<Item = int>")),
    ("flows", ("fn evens(n int) Seq[int]", "fn* evens(n int) Seq[int]")),
    ("flows", ("fn evens(n int) Seq[int]", "def evens(n int) Seq[int]:")),
    ("flows", ("            yield i", "            yield return i")),
    ("flows", ("            yield i", "            yield i;")),
    ("flows", ("fn check(n int) int ! Bad", "fn check(n int) Result[int, Bad]")),
    ("flows", ("fn check(n int) int ! Bad", "fn check(n int) -> Result<int, Bad>")),
    ("flows", ("fn check(n int) int ! Bad", "fn check(n int) (int, error)")),
    ("flows", ("fn check(n int) int ! Bad", "fn check(n int) throws -> int")),
    ("flows", ('        return Bad(why: "negative")', '        throw Bad(why: "negative")')),
    ("flows", ('        return Bad(why: "negative")', '        return Err(Bad(why: "negative"))')),
    ('flows', ('        return Bad(why: "negative")', '        raise Bad(why: "negative")')),
    ("flows", ("    n * 10", "    Ok(n * 10)")),
    ("flows", ("    n * 10", "    return n * 10, nil")),
    ("flows", ("fn pick(m Map[str, int], k str) int?", "fn pick(m Map[str, int], k str) Option[int]")),
    ("flows", ("fn pick(m Map[str, int], k str) int?", "fn pick(m Map[str, int], k str) Optional<int>")),
    ("flows", ("fn pick(m Map[str, int], k str) int?", "fn pick(m Map[str, int], k str) int | None")),
    ("flows", ("fn pick(m Map[str, int], k str) int?", "fn pick(m Map[str, int], k str) *int")),
    ("flows", ("    m.get(k)", "    m[k]")),
    ("flows", ("    m.get(k)", "    return m.get(&k).copied()")),
    ("flows", ("fn produce(out Channel[int], n int)", "fn produce(out chan int, n int)")),
    ("flows", ("fn produce(out Channel[int], n int)", "fn produce(out chan<- int, n int)")),
    ("flows", ("        out.send(i)", "        out <- i")),
    ("flows", ("        out.send(i)", "        out.offer(i)")),
    ("flows", ("    out.close()", "    close(out)")),
    ("flows", ("    out.close()", "    defer close(out)")),
    ("flows", ("    p := Pair(a: 1, b: 2).swap()", "    p := Pair{a: 1, b: 2}.swap()")),
    ("flows", ("    p := Pair(a: 1, b: 2).swap()", "    p := Pair(1, 2).swap()")),
    ("flows", ("    p := Pair(a: 1, b: 2).swap()", "    p := Pair[int](a: 1, b: 2).swap()")),
    ("flows", ("    p := Pair(a: 1, b: 2).swap()", "    p := new Pair<int>(1, 2).swap()")),
    ("flows", ("    for e in evens(7)", "    for e in evens(7).iter()")),
    ("flows", ("    for e in evens(7)", "    for (const e of evens(7))")),
    ("flows", ("    for e in evens(7)", "    evens(7).each do |e|")),
    ("flows", ("    add := |a int, b int| a + b", "    add := (a int, b int) => a + b")),
    ("flows", ("    add := |a int, b int| a + b", "    add := lambda a, b: a + b")),
    ("flows", ("    add := |a int, b int| a + b", "    add := func(a int, b int) int { return a + b }")),
    ("flows", ("    add := |a int, b int| a + b", "    add := { (a: Int, b: Int) -> Int in a + b }")),
    ("flows", ("    add := |a int, b int| a + b", "    add := |a: i32, b: i32| a + b")),
    ("flows", ("    add := |a int, b int| a + b", "    add := |a int, b int| { a + b }")),
    ("flows", ("    add := |a int, b int| a + b", "    add := ->(a, b) { a + b }")),
    ("flows", ("    add := |a int, b int| a + b", "    add := fn($a, $b) => $a + $b")),
    ("flows", ("    add := |a int, b int| a + b", "    add := [](int a, int b) { return a + b; }")),
    ("flows", ("    print(add(2, 3))", "    print(add.call(2, 3))")),
    ("flows", ("    print(add(2, 3))", "    print(add.(2, 3))")),
    ("flows", ("    print(add(2, 3))", "    print(add.invoke(2, 3))")),
    ("flows", ("    twice := |f fn(int) int, x int| f(f(x))", "    twice := |f Func<int, int>, x int| f(f(x))")),
    ("flows", ("    twice := |f fn(int) int, x int| f(f(x))", "    twice := |f (int) -> int, x int| f(f(x))")),
    ("flows", ("    twice := |f fn(int) int, x int| f(f(x))", "    twice := |f impl Fn(int) -> int, x int| f(f(x))")),
    ("flows", ("    print(twice(|x| x + 1, 5))", "    print(twice(x => x + 1, 5))")),
    ("flows", ("    print(twice(|x| x + 1, 5))", "    print(twice({ it + 1 }, 5))")),
    ("flows", ("    print(twice(|x| x + 1, 5))", "    print(twice(lambda x: x + 1, 5))")),
    ("flows", ("    v := check(4)?", "    v := check(4).unwrap()")),
    ("flows", ("    v := check(4)?", "    v := try check(4)")),
    ("flows", ("    v := check(4)?", "    v := check(4)!!")),
    ("flows", ("    v := check(4)?", "    v, err := check(4)")),
    ("flows", ('    w := check(-1) else e\n        print("bad: {e.why}")\n        0',
               '    w := match check(-1)\n        Ok(n) => n\n        Err(e) => 0')),
    ("flows", ('        print("bad: {e.why}")', '        print("bad: {e.message}")')),
    ("flows", ('        print("bad: {e.why}")', '        print("bad: " + e.why)')),
    ("flows", ('    got := pick(m, "a") else 0', '    got := pick(m, "a").unwrap_or(0)')),
    ("flows", ('    got := pick(m, "a") else 0', '    got := pick(m, "a") ?: 0')),
    ("flows", ('    got := pick(m, "a") else 0', '    got := pick(m, "a") || 0')),
    ("flows", ('    got := pick(m, "a") else 0', '    got := pick(m, "a") or 0')),
    ("flows", ('    got := pick(m, "a") else 0', '    got := pick(m, "a").getOrElse(0)')),
    ("flows", ('    got := pick(m, "a") else 0', '    got := pick(m, "a").orElse(0)')),
    ("flows", ('    got := pick(m, "a") else 0', '    got := pick(m, "a")!')),
    ("flows", ('    if z := pick(m, "z")', '    if let z = pick(m, "z")')),
    ("flows", ('    if z := pick(m, "z")', '    if let Some(z) = pick(m, "z")')),
    ("flows", ('    if z := pick(m, "z")', '    if (z := pick(m, "z")) != none')),
    ("flows", ('    if z := pick(m, "z")', '    if z = pick(m, "z")')),
    ("flows", ('    if z := pick(m, "z")', '    z := pick(m, "z")\n    if z != none')),
    ("flows", ('    label := match got', '    label := switch got')),
    ("flows", ('    label := match got', '    label := when (got)')),
    ("flows", ('    label := match got', '    label := case got')),
    ("flows", ('        1 => "one"', '        case 1: "one"')),
    ("flows", ('        1 => "one"', '        1 -> "one"')),
    ("flows", ('        1 => "one"', '        1: "one"')),
    ("flows", ('        1 => "one"', '        1 => "one",')),
    ("flows", ('        1 => "one"', '        when 1 then "one"')),
    ("flows", ('        _ => "many"', '        default => "many"')),
    ("flows", ('        _ => "many"', '        else => "many"')),
    ("flows", ('        _ => "many"', '        default: "many"')),
    ("flows", ('        1 => "one"\n        2 => "two"', '        1 | 2 => "small"')),
    ("flows", ('        2 => "two"', '        2, 3 => "two"')),
    ("flows", ("    ch := Channel[int](4)", "    ch := make(chan int, 4)")),
    ("flows", ("    ch := Channel[int](4)", "    ch := Channel<int>(4)")),
    ("flows", ("    ch := Channel[int](4)", "    ch := mpsc::channel()")),
    ("flows", ("    t := spawn produce(ch, 3)", "    t := go produce(ch, 3)")),
    ("flows", ("    t := spawn produce(ch, 3)", "    t := thread::spawn(produce(ch, 3))")),
    ("flows", ("    t := spawn produce(ch, 3)", "    t := async produce(ch, 3)")),
    ("flows", ("    t := spawn produce(ch, 3)", "    t := Task.Run(() => produce(ch, 3))")),
    ("flows", ("    t := spawn produce(ch, 3)", "    t := launch { produce(ch, 3) }")),
    ("flows", ("    for x in ch", "    for x := range ch")),
    ("flows", ("    for x in ch", "    for x in ch.iter()")),
    ("flows", ("    for x in ch", "    while x := ch.recv()")),
    ("flows", ("    t.wait()?", "    t.join()")),
    ("flows", ("    t.wait()?", "    await t")),
    ("flows", ("    t.wait()?", "    t.wait()")),
    ("flows", ("    t.wait()?", "    t.join().unwrap()")),
    ("flows", ("    names := cats.map(|c| c.name()).filter(|n| n.len() > 3)",
               "    names := cats.iter().map(|c| c.name()).filter(|n| n.len() > 3).collect()")),
    ("flows", ("    names := cats.map(|c| c.name()).filter(|n| n.len() > 3)",
               "    names := cats.map { it.name() }.filter { it.length > 3 }")),
    ("flows", ("    names := cats.map(|c| c.name()).filter(|n| n.len() > 3)",
               "    names := [c.name() for c in cats if len(c.name()) > 3]")),
    ("flows", ("    names := cats.map(|c| c.name()).filter(|n| n.len() > 3)",
               "    names := cats.Select(c => c.name()).Where(n => n.Length > 3).ToList()")),
    ("flows", ("    names := cats.map(|c| c.name()).filter(|n| n.len() > 3)",
               "    names := cats.stream().map(c -> c.name()).filter(n -> n.length() > 3).collect(Collectors.toList())")),
    ("flows", ("    names := cats.map(|c| c.name()).filter(|n| n.len() > 3)",
               "    names := cats.map(&:name).select { |n| n.length > 3 }")),
    ("flows", ("    names := cats.map(|c| c.name()).filter(|n| n.len() > 3)",
               "    names := cats.map(|c| { c.name() }).filter(|n| { n.len() > 3 })")),
    # Sized numbers, std imports, fields filled by a local of their name and
    # printing (kinds), as Zig, Swift, Go, Kotlin, Python, Lua, Elixir,
    # Haskell, PHP, Ruby, C#, Java and C++ write them in a first program
    ("kinds", ("    n := 3.to_i32()", "    var n: i32 = 3")),
    ("kinds", ("    n := 3.to_i32()", "    const n: i32 = 3;")),
    ("kinds", ("    n := 3.to_i32()", "    let n: Int32 = 3")),
    ("kinds", ("    small := 200.to_u8()", "    let small: UInt8 = 200")),
    ("kinds", ("    small := 200.to_u8()", "    var small uint8 = 200")),
    ("kinds", ("    small := 200.to_u8()", "    val small: UByte = 200u")),
    ("kinds", ("    b := 2.5", "    val b: Double = 2.5")),
    ("kinds", ("    b := 2.5", "    local b = 2.5")),
    ("kinds", ("    item := 7", "    var item = 7")),
    ("kinds", ("    item := 7", "    $item = 7;"), ("x := Box(item,", "x := Box($item,")),
    ("kinds", ("use std.fs", "from std import fs")),
    ("kinds", ("use std.fs", "import std.fs")),
    ("kinds", ("use std.fs", "const fs = @import(\"std\").fs;")),
    ("kinds", ("use std.fs", "require \"fs\"")),
    ("kinds", ("use std.fs", "local fs = require(\"fs\")")),
    ("kinds", ("use std.fs", "const fs = require(\"fs\");")),
    ("kinds", ("use std.fs", "const fs = require('fs')")),
    ("kinds", ("use std.fs", "import fs from \"fs\";")),
    ("kinds", ("use std.fs", "import * as fs from \"fs\";")),
    ("kinds", ("use std.fs", "use std::fs;")),
    ("kinds", ("use std.fs", "use std.fs;")),
    ("kinds", ("use std.fs", "import qualified Fs as fs")),
    ("kinds", ("use std.fs", "alias Std.Fs, as: fs")),
    ("kinds", ("    print(small)", "    IO.puts(small)")),
    ("kinds", ("    print(small)", "    IO.puts small")),
    ("kinds", ("    print(small)", "    print $ small")),
    ("kinds", ("    print(small)", "    putStrLn (show small)")),
    ("kinds", ("    print(small)", "    echo $small;")),
    ("kinds", ("    print(small)", "    puts small")),
    ("kinds", ("    print(small)", "    Console.WriteLine(small);")),
    ("kinds", ("    print(small)", "    System.out.println(small);")),
    ("kinds", ("    print(small)", "    std::cout << small << std::endl;")),
    ("kinds", ("    print(small)", "    std.debug.print(\"{}\\n\", .{small});")),
    ("kinds", ("    print(small)", "    fmt.Println(small)")),
    ("kinds", ("    print(n / 2)", "    print(n // 2)")),
    ("kinds", ('    print("{m.a} {m.b} {m.c}")', '    print(m.a .. " " .. m.b .. " " .. m.c)')),
    ('kinds', ('    print("{m.a} {m.b} {m.c}")', '    puts "#{m.a} #{m.b} #{m.c}"')),
    ('kinds', ('    print("{m.a} {m.b} {m.c}")', '    IO.puts("#{m.a} #{m.b} #{m.c}")')),
    ('kinds', ('    print("{m.a} {m.b} {m.c}")', '    echo "{$m->a} {$m->b} {$m->c}";')),
    ('kinds', ('    print("{m.a} {m.b} {m.c}")', '    print(string.format("%d %s %s", m.a, m.b, m.c))')),
    ('kinds', ('    print("{m.a} {m.b} {m.c}")', '    print("%d %s %s".format(m.a, m.b, m.c))')),
    ('kinds', ('    print("{m.a} {m.b} {m.c}")', '    print(String.format("%d %s %s", m.a, m.b, m.c))')),
    ('kinds', ('    print("{m.a} {m.b} {m.c}")', '    Console.WriteLine($"{m.a} {m.b} {m.c}");')),
    ('kinds', ('    print("{m.a} {m.b} {m.c}")', '    printf("%d %s %s\\n", m.a, m.b, m.c);')),
    ("kinds", ("    m := Mix(b, 1, \"z\")", "    m := Mix { b, a: 1, c: \"z\" }")),
    ("kinds", ("    m := Mix(b, 1, \"z\")", "    m := Mix{b: b, a: 1, c: \"z\"}")),
    ("kinds", ("    m := Mix(b, 1, \"z\")", "    m := new Mix(1, b, \"z\")")),
    ("kinds", ("    m := Mix(b, 1, \"z\")", "    m := Mix(b=b, a=1, c=\"z\")")),
    ("kinds", ("    m := Mix(b, 1, \"z\")", "    m := Mix(b: b, a: 1, c: \"z\");")),
    ("kinds", ("    m := Mix(b, 1, \"z\")", "    m := %Mix{b: b, a: 1, c: \"z\"}")),
    ("kinds", ("    m := Mix(b, 1, \"z\")", "    m := Mix.new(1, b, \"z\")")),
    ("kinds", ("    m := Mix(b, 1, \"z\")", "    m := Mix::new(1, b, \"z\")")),
    ("kinds", ("    m := Mix(b, 1, \"z\")", "    m := Mix { .b = b, .a = 1, .c = \"z\" };")),
    ("kinds", ("    Mix(k, b, c)", "    return Mix(k, self.b, self.c)")),
    ("kinds", ("    Mix(k, b, c)", "    Mix(k, this.b, this.c)")),
    ("kinds", ("    Mix(k, b, c)", "    Mix(k, @b, @c)")),
    ("kinds", ("    Mix(k, b, c)", "    Mix(k, $this->b, $this->c)")),
    ("kinds", ("    x := Box(item, \"seven\")", "    x := Box[int](item, \"seven\")")),
    ("kinds", ("    x := Box(item, \"seven\")", "    x := Box<int>(item, \"seven\")")),
    ("kinds", ("    x := Box(item, \"seven\")", "    x := Box::<i64>{item, label: \"seven\"}")),
    ("kinds", ("struct Box[T]", "struct Box<T>")),
    ("kinds", ("struct Box[T]", "class Box<T>")),
    ("kinds", ("fn Mix.again(self, k int) Mix", "fn Mix.again(&self, k: i64) -> Mix")),
    ("kinds", ("fn Mix.again(self, k int) Mix", "func (m Mix) again(k int) Mix")),
    ("kinds", ("fn Mix.again(self, k int) Mix", "def again(self, k: int) -> Mix:")),
    ("kinds", ("    for i in 0..5\n        sum += i", "    for i = 0, 4 do\n        sum = sum + i\n    end")),
    ("kinds", ("    for i in 0..5\n        sum += i", "    for (int i = 0; i < 5; i++) {\n        sum += i;\n    }")),
    ("kinds", ("    for i in 0..5\n        sum += i", "    for i in 0...4 {\n        sum += i\n    }")),
    ("kinds", ("    for i in 0..5\n        sum += i", "    for i in 0..<5 {\n        sum += i\n    }")),
    ("kinds", ("    for i in 0..5\n        sum += i", "    for i in 0 until 5 {\n        sum += i\n    }")),
    ("kinds", ("    for i in 0..5\n        sum += i", "    5.times do |i|\n        sum += i\n    end")),
    ("kinds", ("    for i in 0..5\n        sum += i", "    for i := 0; i < 5; i++ {\n        sum += i\n    }")),
    ("kinds", ("    for i in 0..5\n        sum += i", "    for (i in 0..4) {\n        sum += i\n    }")),
    ("kinds", ("    for i in 0..5\n        sum += i", "    foreach (var i in Enumerable.Range(0, 5))\n        sum += i;")),
    ("kinds", ("    for i in 0..5\n        sum += i", "    for (let i = 0; i < 5; i++) {\n        sum += i;\n    }")),
    ("kinds", ("    for i in 0..5\n        sum += i", "    for ($i = 0; $i < 5; $i++) {\n        $sum += $i;\n    }")),
    ("kinds", ("    while k > 7\n        k -= 1", "    while (k > 7) {\n        k--;\n    }")),
    ("kinds", ("    while k > 7\n        k -= 1", "    while k > 7 do\n        k = k - 1\n    end")),
    ("kinds", ("    while k > 7\n        k -= 1", "    until k <= 7\n        k -= 1")),
    ("kinds", ("    while k > 7\n        k -= 1", "    while k > 7 {\n        k -= 1\n    }")),
    ("kinds", ("    while k > 7\n        k -= 1", "    repeat {\n        k -= 1\n    } while k > 7")),
    ("kinds", ("    for w in words\n", "    for w in words:\n")),
    ("kinds", ("    for w in words\n", "    for (const w of words)\n")),
    ("kinds", ("    for w in words\n", "    for _, w := range words\n")),
    ("kinds", ("    for w in words\n", "    words.forEach { w ->\n")),
    ("kinds", ("        if w.len() > 1\n", "        if (w.length > 1)\n")),
    ("kinds", ("        if w.len() > 1\n", "        if len(w) > 1:\n")),
    ("kinds", ("        if w.len() > 1\n", "        if #w > 1 then\n")),
    ("kinds", ("        if w.len() > 1\n", "        if w.count > 1\n")),
    ("kinds", ("        if w.len() > 1\n", "        if w.size() > 1\n")),
    ("kinds", ("        if w.len() > 1\n", "        if strlen(w) > 1\n")),
    ("kinds", ("        if w.len() > 1\n", "        if String.length(w) > 1\n")),
    ("kinds", ("    lens := words.map(|w| w.len())", "    lens := words.map(&:length)")),
    ("kinds", ("    lens := words.map(|w| w.len())", "    lens := words.map { $0.count }")),
    ("kinds", ("    lens := words.map(|w| w.len())", "    lens := Enum.map(words, fn w -> String.length(w) end)")),
    ("kinds", ("    lens := words.map(|w| w.len())", "    lens := map length words")),
    ("kinds", ("    lens := words.map(|w| w.len())", "    lens := words.Select(w => w.Length).ToList()")),
    ("kinds", ("    lens := words.map(|w| w.len())", "    lens := array_map(fn($w) => strlen($w), $words)")),
    ("kinds", ("    big := lens.filter(|n| n > 1)", "    big := [n for n in lens if n > 1]")),
    ("kinds", ("    big := lens.filter(|n| n > 1)", "    big := lens.select { |n| n > 1 }")),
    ("kinds", ("    big := lens.filter(|n| n > 1)", "    big := lens.filter { it > 1 }")),
    ("kinds", ("    big := lens.filter(|n| n > 1)", "    big := lens.Where(n => n > 1)")),
    ("kinds", ("    big := lens.filter(|n| n > 1)", "    big := filter (> 1) lens")),
    ("kinds", ("    print(big.len())", "    print(len(big))")),
    ("kinds", ("    print(big.len())", "    print(big.count)")),
    ("kinds", ("    print(big.len())", "    print(big.length)")),
    ("kinds", ("    print(big.len())", "    print(#big)")),
    ("kinds", ("    print(big.len())", "    print(length big)")),
    ("kinds", ("    print(big.len())", "    print(Enum.count(big))")),
    ("kinds", ("    ratio := 7.0 / 2.0", "    ratio := 7 / 2.0")),
    ("kinds", ("    ratio := 7.0 / 2.0", "    ratio := 7.0f / 2.0f")),
    ("kinds", ("    ratio := 7.0 / 2.0", "    ratio := 7d / 2d")),
    ("kinds", ("    ratio := 7.0 / 2.0", "    ratio := (double) 7 / 2")),
    ("kinds", ("    ratio := 7.0 / 2.0", "    ratio := float64(7) / 2")),
    ("kinds", ('    print("{ratio:.2}")', '    print(f"{ratio:.2f}")')),
    ('kinds', ('    print("{ratio:.2}")', '    print("%.2f" % ratio)')),
    ('kinds', ('    print("{ratio:.2}")', '    print(String.format("%.2f", ratio))')),
    ('kinds', ('    print("{ratio:.2}")', '    fmt.Printf("%.2f\\n", ratio)')),
    ('kinds', ('    print("{ratio:.2}")', '    println!("{:.2}", ratio);')),
    ('kinds', ('    print("{ratio:.2}")', '    print(ratio.toFixed(2))')),
    ('kinds', ('    print("{ratio:.2}")', '    print(string.format("%.2f", ratio))')),
    ('kinds', ('    print("{ratio:.2}")', '    Console.WriteLine($"{ratio:F2}");')),
    ('kinds', ('    print("hello, {name}!")', '    print("hello, " + name + "!")')),
    ('kinds', ('    print("hello, {name}!")', '    print("hello, ${name}!")')),
    ('kinds', ('    print("hello, {name}!")', '    print("hello, $name!")')),
    ('kinds', ('    print("hello, {name}!")', '    print("hello, \\(name)!")')),
    ('kinds', ('    print("hello, {name}!")', '    print(`hello, ${name}!`)')),
    ('kinds', ('    print("hello, {name}!")', '    print("hello, #{name}!")')),
    ('kinds', ('    print("hello, {name}!")', '    print("hello, " .. name .. "!")')),
    ('kinds', ('    print("hello, {name}!")', '    print("hello, %s!" % name)')),
    ('kinds', ('    print("hello, {name}!")', '    print("hello, {}!".format(name))')),
    ('kinds', ('    print("hello, {name}!")', '    print("hello, " <> name <> "!")')),
    ('kinds', ('    print("hello, {name}!")', '    print("hello, " ++ name ++ "!")')),
    ('kinds', ('    print("hello, {name}!")', '    print("hello, " . $name . "!")')),
    ('kinds', ('    print("hello, {name}!")', '    print(fmt.Sprintf("hello, %s!", name))')),
    ("kinds", ("    shout := name.to_upper()", "    shout := name.upper()")),
    ("kinds", ("    shout := name.to_upper()", "    shout := name.toUpperCase()")),
    ("kinds", ("    shout := name.to_upper()", "    shout := name.uppercased()")),
    ("kinds", ("    shout := name.to_upper()", "    shout := name.uppercase()")),
    ("kinds", ("    shout := name.to_upper()", "    shout := name.ToUpper()")),
    ("kinds", ("    shout := name.to_upper()", "    shout := name.upcase")),
    ("kinds", ("    shout := name.to_upper()", "    shout := strtoupper(name)")),
    ("kinds", ("    shout := name.to_upper()", "    shout := strings.ToUpper(name)")),
    ("kinds", ("    shout := name.to_upper()", "    shout := String.upcase(name)")),
    ("kinds", ("    shout := name.to_upper()", "    shout := name.to_uppercase()")),
    ("kinds", ("    last := words[words.len() - 1]", "    last := words[-1]")),
    ("kinds", ("    last := words[words.len() - 1]", "    last := words.last()")),
    ("kinds", ("    last := words[words.len() - 1]", "    last := words[len(words) - 1]")),
    ("kinds", ("    last := words[words.len() - 1]", "    last := words[words.length - 1]")),
    ("kinds", ("    last := words[words.len() - 1]", "    last := words[#words]")),
    ("kinds", ("    last := words[words.len() - 1]", "    last := words[^1]")),
    ("kinds", ("    first := words[0]", "    first := words.first()")),
    ("kinds", ("    first := words[0]", "    first := words.first")),
    ("kinds", ("    first := words[0]", "    first := head words")),
    ("kinds", ("    first := words[0]", "    first := words[1]"), ("    print(first)", "    print(words[0])")),
    ("kinds", ('    found := words.contains("bb")', '    found := "bb" in words')),
    ('kinds', ('    found := words.contains("bb")', '    found := words.includes("bb")')),
    ('kinds', ('    found := words.contains("bb")', '    found := words.include?("bb")')),
    ('kinds', ('    found := words.contains("bb")', '    found := in_array("bb", words)')),
    ('kinds', ('    found := words.contains("bb")', '    found := slices.Contains(words, "bb")')),
    ('kinds', ('    found := words.contains("bb")', '    found := elem "bb" words')),
    ('kinds', ('    found := words.contains("bb")', '    found := Enum.member?(words, "bb")')),
    ('kinds', ('    found := words.contains("bb")', '    found := words.Contains("bb")')),
    ('kinds', ('    found := words.contains("bb")', '    found := words.indexOf("bb") != -1')),
    ('kinds', ('    found := words.contains("bb")', '    found := words.index("bb") >= 0')),
    ("kinds", ("    words := [\"a\", \"bb\", \"ccc\"]", "    words := List.of(\"a\", \"bb\", \"ccc\")")),
    ("kinds", ("    words := [\"a\", \"bb\", \"ccc\"]", "    words := listOf(\"a\", \"bb\", \"ccc\")")),
    ("kinds", ("    words := [\"a\", \"bb\", \"ccc\"]", "    words := vec![\"a\", \"bb\", \"ccc\"]")),
    ("kinds", ("    words := [\"a\", \"bb\", \"ccc\"]", "    words := []string{\"a\", \"bb\", \"ccc\"}")),
    ("kinds", ("    words := [\"a\", \"bb\", \"ccc\"]", "    words := {\"a\", \"bb\", \"ccc\"}")),
    ("kinds", ("    mut sum := 0", "    mut seen := Map<String, Int>()\n    mut sum := 0")),
    ("kinds", ("    mut sum := 0", "    mut seen := Map<str, List<int>>()\n    mut sum := 0")),
    ("kinds", ("    mut sum := 0", "    mut seen := HashMap<String, i64>::new()\n    mut sum := 0")),
    ("kinds", ("    mut sum := 0", "    mut seen := new Dictionary<string, int>()\n    mut sum := 0")),
    # Records with methods, traits, constants, defaults, generic methods and the
    # list, map and text calls of a first program (models), as Python, Java,
    # C#, C, C++, Rust, Go, JavaScript, Swift, Kotlin, Ruby, PHP and Lua write them
    ("models", ('LIMIT := 3', '#define LIMIT 3')),
    ("models", ('LIMIT := 3', 'static LIMIT: i32 = 3;')),
    ("models", ('LIMIT := 3', 'final int LIMIT = 3;')),
    ("models", ('LIMIT := 3', 'public static final int LIMIT = 3;')),
    ("models", ('LIMIT := 3', 'LIMIT = 3')),
    ("models", ('LIMIT := 3', 'val LIMIT = 3')),
    ("models", ('LIMIT := 3', 'const LIMIT: usize = 3;')),
    ("models", ('LIMIT := 3', 'LIMIT :: 3')),
    ("models", ('LIMIT := 3', 'const LIMIT int = 3')),
    ("models", ('LIMIT := 3', 'let LIMIT = 3')),
    ("models", ('LIMIT := 3', "define('LIMIT', 3);")),
    ("models", ('LIMIT := 3', 'LIMIT := 3;')),
    ("models", ('trait Shape', 'interface Shape')),
    ("models", ('trait Shape', 'protocol Shape')),
    ("models", ('trait Shape', 'abstract class Shape')),
    ("models", ('trait Shape', 'type Shape interface')),
    ("models", ('trait Shape', 'trait Shape {')),
    ("models", ('trait Shape', 'pub trait Shape')),
    ("models", ('trait Shape', 'class Shape(ABC):')),
    ("models", ('    fn area(self) int\n    fn label', '    fn area(&self) -> i32;\n    fn label')),
    ("models", ('    fn area(self) int\n    fn label', '    int area();\n    fn label')),
    ("models", ('    fn area(self) int\n    fn label', '    def area(self) -> int: ...\n    fn label')),
    ("models", ('    fn area(self) int\n    fn label', '    func area() int\n    fn label')),
    ("models", ('    fn area(self) int\n    fn label', '    abstract fn area(self) int\n    fn label')),
    ("models", ('    fn area(self) int\n    fn label', '    fn area(self) int;\n    fn label')),
    ("models", ('        "area {self.area()}"', '        "area " + str(self.area())')),
    ("models", ('        "area {self.area()}"', '        "area " + self.area().toString()')),
    ("models", ('        "area {self.area()}"', '        "area #{area}"')),
    ("models", ('        "area {self.area()}"', '        format!("area {}", self.area())')),
    ("models", ('        "area {self.area()}"', '        "area ${area()}"')),
    ("models", ('        "area {self.area()}"', '        "area \\(area())"')),
    ("models", ('        "area {self.area()}"', '        return "area {self.area()}"')),
    ("models", ('        "area {self.area()}"', '        "area " .. self:area()')),
    ("models", ('        "area {self.area()}"', "        'area {self.area()}'")),
    ("models", ('        "area {self.area()}"', '        "area {area()}"')),
    ("models", ('        "area {self.area()}"', '        `area ${this.area()}`')),
    ("models", ('        "area {self.area()}"', '        fmt.Sprintf("area %d", self.area())')),
    ("models", ('struct Rect\n', '@dataclass\nstruct Rect\n')),
    ("models", ('struct Rect\n', 'pub struct Rect\n')),
    ("models", ('struct Rect\n', 'public class Rect\n')),
    ("models", ('struct Rect\n', 'data class Rect\n')),
    ("models", ('struct Rect\n', '#[derive(Debug)]\nstruct Rect\n')),
    ("models", ('struct Rect\n', 'struct Rect:\n')),
    ("models", ('struct Rect\n', 'record Rect\n')),
    ("models", ('struct Rect\n', 'type Rect struct\n')),
    ("models", ('    w int\n    h int', '    private w int\n    private h int')),
    ("models", ('    w int\n    h int', '    pub w: i32,\n    pub h: i32,')),
    ("models", ('    w int\n    h int', '    public int w;\n    public int h;')),
    ("models", ('    w int\n    h int', '    w: Int\n    h: Int')),
    ("models", ('    w int\n    h int', '    var w int\n    var h int')),
    ("models", ('    w int\n    h int', '    w, h int')),
    ("models", ('    w int\n    h int', '    int w\n    int h')),
    ("models", ('    w int\n    h int', '    w int,\n    h int,')),
    ("models", ('    w int\n    h int', '    let w: Int\n    let h: Int')),
    ("models", ('    name str = "rect"', '    name: str = "rect"')),
    ("models", ('    name str = "rect"', '    name str := "rect"')),
    ("models", ('    name str = "rect"', '    name = "rect"')),
    ("models", ('    name str = "rect"', '    String name = "rect";')),
    ("models", ('    name str = "rect"', "    name str = 'rect'")),
    ("models", ('    name str = "rect"', '    name str default "rect"')),
    ("models", ('impl Shape for Rect', 'impl Shape for Rect {')),
    ("models", ('impl Shape for Rect', 'class Rect implements Shape')),
    ("models", ('impl Shape for Rect', 'extension Rect: Shape')),
    ("models", ('impl Shape for Rect', 'impl dyn Shape for Rect')),
    ("models", ('impl Shape for Rect', 'impl Rect: Shape')),
    ("models", ('impl Shape for Rect', 'impl Shape of Rect')),
    ("models", ('impl Shape for Rect', 'instance Shape Rect where')),
    ("models", ('    fn area(self) int\n        w * h', '    fn area(&self) -> i32 {\n        self.w * self.h\n    }')),
    ("models", ('    fn area(self) int\n        w * h', '    def area(self) -> int:\n        return self.w * self.h')),
    ("models", ('    fn area(self) int\n        w * h', '    fn area(self) int\n        return w * h;')),
    ("models", ('    fn area(self) int\n        w * h', '    fn area(self) int\n        this.w * this.h')),
    ("models", ('    fn area(self) int\n        w * h', '    fn area(self) int\n        @w * @h')),
    ("models", ('    fn area(self) int\n        w * h', '    fn area(self) int\n        $this->w * $this->h')),
    ("models", ('    fn area(self) int\n        w * h', '    fn area(self) int {\n        w * h\n    }')),
    ("models", ('    fn area(self) int\n        w * h', '    fn area(self) int =\n        w * h')),
    ("models", ('    fn area(self) int\n        w * h', '    fn area(self) int\n        self.w * self.h;')),
    ("models", ('    fn area(self) int\n        w * h', '    public int area()\n        w * h')),
    ("models", ('    fn area(self) int\n        w * h', '    override fn area(self) int\n        w * h')),
    ("models", ('fn Rect.grown(self, by int) Rect', 'fn Rect.grown(self, by: int) -> Rect:')),
    ("models", ('fn Rect.grown(self, by int) Rect', 'fn Rect.grown(self, by: i32) -> Rect')),
    ("models", ('fn Rect.grown(self, by int) Rect', 'fn (self Rect) grown(by int) Rect')),
    ("models", ('fn Rect.grown(self, by int) Rect', 'fn Rect::grown(self, by int) Rect')),
    ("models", ('fn Rect.grown(self, by int) Rect', 'fn Rect.grown(&self, by int) Rect')),
    ("models", ('fn Rect.grown(self, by int) Rect', 'fn Rect.grown(by int) Rect')),
    ("models", ('fn Rect.grown(self, by int) Rect', 'fn grown(self Rect, by int) Rect')),
    ("models", ('fn Rect.grown(self, by int) Rect', 'func (r Rect) grown(by int) Rect')),
    ("models", ('    Rect(w: w + by, h: h + by)', '    Rect(w=w + by, h=h + by)')),
    ("models", ('    Rect(w: w + by, h: h + by)', '    Rect{w: w + by, h: h + by}')),
    ("models", ('    Rect(w: w + by, h: h + by)', '    Rect { w: self.w + by, h: self.h + by }')),
    ("models", ('    Rect(w: w + by, h: h + by)', '    new Rect(w + by, h + by)')),
    ("models", ('    Rect(w: w + by, h: h + by)', '    Rect.new(w + by, h + by)')),
    ("models", ('    Rect(w: w + by, h: h + by)', '    Rect::new(w + by, h + by)')),
    ("models", ('    Rect(w: w + by, h: h + by)', '    return Rect(w: w + by, h: h + by)')),
    ("models", ('    Rect(w: w + by, h: h + by)', '    Rect(w + by, h + by)')),
    ("models", ('    Rect(w: w + by, h: h + by)', '    Rect(.w = w + by, .h = h + by)')),
    ("models", ('    Rect(w: w + by, h: h + by)', '    &Rect{w: w + by, h: h + by}')),
    ("models", ('    Rect(w: h, h: w)', '    Rect(h, w)')),
    ("models", ('    Rect(w: h, h: w)', '    Rect{h, w}')),
    ("models", ('    Rect(w: h, h: w)', '    new Rect(h, w)')),
    ("models", ('    Rect(w: h, h: w)', '    Rect::new(h, w)')),
    ("models", ('    Rect(w: h, h: w)', '    Rect.new(h, w)')),
    ("models", ('    Rect(w: h, h: w)', '    Rect(w=h, h=w)')),
    ("models", ('    Rect(w: h, h: w)', '    Rect{w: h, h: w}')),
    ("models", ('    Rect(w: h, h: w)', '    Rect(w = h, h = w)')),
    ("models", ('    Rect(w: h, h: w)', '    Rect(self.h, self.w)')),
    ("models", ('    Rect(w: h, h: w)', '    Rect(h: w, w: h)')),
    ("models", ('    Rect(w: h, h: w)', '    Rect(w: self.h, h: self.w)')),
    ("models", ('    Rect(w: h, h: w)', '    Rect { w: self.h, h: self.w }')),
    ("models", ('    Rect(w: h, h: w)', '    &Rect{h, w}')),
    ("models", ('    Rect(w: h, h: w)', '    Rect{.w = h, .h = w}')),
    ("models", ('fn Stack.top(self) T?', 'fn Stack.top(self) Option<T>')),
    ("models", ('fn Stack.top(self) T?', 'fn Stack.top(self) T | None')),
    ("models", ('fn Stack.top(self) T?', 'fn Stack.top(self) Optional[T]')),
    ("models", ('fn Stack.top(self) T?', 'fn Stack.top(self) *T')),
    ("models", ('fn Stack.top(self) T?', 'fn Stack.top(self) ?T')),
    ("models", ('fn Stack.top(self) T?', 'fn Stack.top(self) Maybe T')),
    ("models", ('fn Stack.top(self) T?', 'fn Stack.top(self) T | null')),
    ("models", ('fn Stack.top(self) T?', 'fn Stack.top(self) Option[T]')),
    ("models", ('fn Stack.top(self) T?', 'fn Stack[T].top(self) T?')),
    ("models", ('fn Stack.top(self) T?', 'fn Stack<T>.top(self) T?')),
    ("models", ('fn Stack.top(self) T?', 'fn Stack.top[T](self) T?')),
    ("models", ('    items.last()', '    items[-1]')),
    ("models", ('    items.last()', '    items.last().cloned()')),
    ("models", ('    items.last()', '    items.at(-1)')),
    ("models", ('    items.last()', '    items.peek()')),
    ("models", ('    items.last()', '    items.back()')),
    ("models", ('    items.last()', '    items[items.len() - 1]')),
    ("models", ('    items.last()', '    items.last')),
    ("models", ('    items.last()', '    items.Last()')),
    ("models", ('    items.last()', '    items.lastOrNull()')),
    ("models", ('    items.last()', '    return items.last()')),
    ("models", ('    items.len()', '    items.length')),
    ("models", ('    items.len()', '    items.size()')),
    ("models", ('    items.len()', '    items.count')),
    ("models", ('    items.len()', '    len(items)')),
    ("models", ('    items.len()', '    #items')),
    ("models", ('    items.len()', '    items.Count')),
    ("models", ('    items.len()', '    items.len() as int')),
    ("models", ('    items.len()', '    items.size')),
    ("models", ('    items.len()', '    count(items)')),
    ("models", ('    items.len()', '    len(self.items)')),
    ("models", ('    s := Stack(items: ["a", "b"])', '    s := Stack::<str>{items: vec!["a", "b"]}')),
    ("models", ('    s := Stack(items: ["a", "b"])', '    s := new Stack<string>(["a", "b"])')),
    ("models", ('    s := Stack(items: ["a", "b"])', '    s := Stack[str](items: ["a", "b"])')),
    ("models", ('    s := Stack(items: ["a", "b"])', '    s := Stack<str>(items: ["a", "b"])')),
    ("models", ('    s := Stack(items: ["a", "b"])', '    s := Stack(["a", "b"])')),
    ("models", ('    s := Stack(items: ["a", "b"])', '    s := Stack{items: []string{"a", "b"}}')),
    ("models", ('    s := Stack(items: ["a", "b"])', '    s := Stack(items=["a", "b"])')),
    ("models", ('    s := Stack(items: ["a", "b"])', '    s := Stack(items: ("a", "b"))')),
    ("models", ('    print(s.top() else "")', '    print(s.top().unwrap_or(""))')),
    ("models", ('    print(s.top() else "")', '    print(s.top() ?? "")')),
    ("models", ('    print(s.top() else "")', '    print(s.top() or "")')),
    ("models", ('    print(s.top() else "")', '    print(s.top()!)')),
    ("models", ('    print(s.top() else "")', '    print(s.top().get())')),
    ("models", ('    print(s.top() else "")', '    print(s.top().orElse(""))')),
    ("models", ('    print(s.top() else "")', '    print(s.top() ?: "")')),
    ("models", ('    print(s.top() else "")', '    print(s.top().unwrap())')),
    ("models", ('    print(s.top() else "")', '    print(s.top().getOrElse(""))')),
    ("models", ('    print(s.top() else "")', '    print(s.top() || "")')),
    ("models", ('    print(s.top() else "")', '    print(s.top().value_or(""))')),
    ("models", ('    mut xs := [5, 1, 4]', '    int[] xs = {5, 1, 4};')),
    ("models", ('    mut xs := [5, 1, 4]', '    xs := []int{5, 1, 4}')),
    ("models", ('    mut xs := [5, 1, 4]', '    mut xs: List[int] = [5, 1, 4]')),
    ("models", ('    mut xs := [5, 1, 4]', '    let mut xs: Vec<i32> = vec![5, 1, 4];')),
    ("models", ('    mut xs := [5, 1, 4]', '    var xs = new List<int> { 5, 1, 4 };')),
    ("models", ('    mut xs := [5, 1, 4]', '    xs = [5, 1, 4]')),
    ("models", ('    mut xs := [5, 1, 4]', '    mut xs := {5, 1, 4}')),
    ("models", ('    mut xs := [5, 1, 4]', '    mut xs := @[5, 1, 4]')),
    ("models", ('    mut xs := [5, 1, 4]', '    mut xs := array(5, 1, 4)')),
    ("models", ('    mut xs := [5, 1, 4]', '    mut xs := [5; 1; 4]')),
    ("models", ('    mut xs := [5, 1, 4]', '    mut xs := [5 1 4]')),
    ("models", ('    mut xs := [5, 1, 4]', '    mut xs := list(5, 1, 4)')),
    ("models", ('    mut xs := [5, 1, 4]', '    var xs = mutableListOf(5, 1, 4)')),
    ("models", ('    mut xs := [5, 1, 4]', '    mut xs := [5, 1, 4,]')),
    ("models", ('    xs.push(2)', '    xs << 2')),
    ("models", ('    xs.push(2)', '    xs.add(2)')),
    ("models", ('    xs.push(2)', '    xs.Add(2)')),
    ("models", ('    xs.push(2)', '    xs = append(xs, 2)')),
    ("models", ('    xs.push(2)', '    xs.push_back(2)')),
    ("models", ('    xs.push(2)', '    table.insert(xs, 2)')),
    ("models", ('    xs.push(2)', '    array_push($xs, 2)')),
    ("models", ('    xs.push(2)', '    xs.emplace_back(2)')),
    ("models", ('    xs.push(2)', '    xs.push(2);')),
    ("models", ('    xs.push(2)', '    xs += [2]')),
    ("models", ('    xs.push(2)', '    xs.append(2)')),
    ("models", ('    last := xs.pop() else 0', '    last := xs.pop()')),
    ("models", ('    last := xs.pop() else 0', '    last := xs.pop().unwrap()')),
    ("models", ('    last := xs.pop() else 0', '    last := xs.pop()!')),
    ("models", ('    last := xs.pop() else 0', '    last := xs.removeLast()')),
    ("models", ('    last := xs.pop() else 0', '    last := xs.pop_back()')),
    ("models", ('    last := xs.pop() else 0', '    last := xs.pop() ?? 0')),
    ("models", ('    last := xs.pop() else 0', '    last := xs.pop() or 0')),
    ("models", ('    last := xs.pop() else 0', '    last := xs.pop().unwrap_or(0)')),
    ("models", ('    last := xs.pop() else 0', '    last := xs[len(xs)-1]\n    xs = xs[:len(xs)-1]')),
    ("models", ('    xs.insert(0, 9)', '    xs.unshift(9)')),
    ("models", ('    xs.insert(0, 9)', '    xs.add(0, 9)')),
    ("models", ('    xs.insert(0, 9)', '    xs.Insert(0, 9)')),
    ("models", ('    xs.insert(0, 9)', '    xs.prepend(9)')),
    ("models", ('    xs.insert(0, 9)', '    xs.splice(0, 0, 9)')),
    ("models", ('    xs.insert(0, 9)', '    xs.insert(xs.begin(), 9)')),
    ("models", ('    xs.insert(0, 9)', '    xs.insert(9, at: 0)')),
    ("models", ('    xs.insert(0, 9)', '    xs.insert(0, 9);')),
    ("models", ('    xs.insert(0, 9)', '    xs = [9] + xs')),
    ("models", ('    xs.insert(0, 9)', '    xs.push_front(9)')),
    ("models", ('    xs.remove_at(1)', '    xs.pop(1)')),
    ("models", ('    xs.remove_at(1)', '    xs.remove(1)')),
    ("models", ('    xs.remove_at(1)', '    xs.splice(1, 1)')),
    ("models", ('    xs.remove_at(1)', '    xs.RemoveAt(1)')),
    ("models", ('    xs.remove_at(1)', '    del xs[1]')),
    ("models", ('    xs.remove_at(1)', '    xs.delete_at(1)')),
    ("models", ('    xs.remove_at(1)', '    xs.erase(xs.begin() + 1)')),
    ("models", ('    xs.remove_at(1)', '    xs = xs[:1] + xs[2:]')),
    ("models", ('    xs.remove_at(1)', '    xs = slices.Delete(xs, 1, 2)')),
    ("models", ('    xs.remove_at(1)', '    xs.remove(at: 1)')),
    ("models", ('    xs.remove_at(1)', '    xs.removeAt(1)')),
    ("models", ('    xs.remove_at(1)', '    table.remove(xs, 2)')),
    ("models", ('    xs.remove_at(1)', '    unset($xs[1]);')),
    ("models", ('    xs.sort()', '    xs = sorted(xs)')),
    ("models", ('    xs.sort()', '    xs.sort!')),
    ("models", ('    xs.sort()', '    sort.Ints(xs)')),
    ("models", ('    xs.sort()', '    Collections.sort(xs);')),
    ("models", ('    xs.sort()', '    xs.sort_unstable();')),
    ("models", ('    xs.sort()', '    std::sort(xs.begin(), xs.end());')),
    ("models", ('    xs.sort()', '    xs.Sort()')),
    ("models", ('    xs.sort()', '    xs.sort((a, b) => a - b)')),
    ("models", ('    xs.sort()', '    xs.sort(key=lambda x: x)')),
    ("models", ('    xs.sort()', '    slices.Sort(xs)')),
    ("models", ('    xs.sort()', '    table.sort(xs)')),
    ("models", ('    xs.sort()', '    xs = xs.sorted()')),
    ("models", ('    xs.sort()', '    sort(xs)')),
    ("models", ('    xs.sort()', '    xs.sort();')),
    ("models", ('    xs.reverse()', '    xs.reverse!')),
    ("models", ('    xs.reverse()', '    xs.Reverse()')),
    ("models", ('    xs.reverse()', '    Collections.reverse(xs)')),
    ("models", ('    xs.reverse()', '    std::reverse(xs.begin(), xs.end());')),
    ("models", ('    xs.reverse()', '    slices.Reverse(xs)')),
    ("models", ('    xs.reverse()', '    xs = xs[::-1]')),
    ("models", ('    xs.reverse()', '    xs.reverse();')),
    ("models", ('    xs.reverse()', '    xs = xs.reversed()')),
    ("models", ('    xs.reverse()', '    xs = reversed(xs)')),
    ("models", ('    xs.reverse()', '    xs.reversed()')),
    ("models", ('    xs.extend([7, 8])', '    xs.extend_from_slice(&[7, 8])')),
    ("models", ('    xs.extend([7, 8])', '    xs.addAll(List.of(7, 8))')),
    ("models", ('    xs.extend([7, 8])', '    xs.AddRange(new[] {7, 8})')),
    ("models", ('    xs.extend([7, 8])', '    xs.push(...[7, 8])')),
    ("models", ('    xs.extend([7, 8])', '    xs.concat([7, 8])')),
    ("models", ('    xs.extend([7, 8])', '    xs += [7, 8]')),
    ("models", ('    xs.extend([7, 8])', '    xs = append(xs, 7, 8)')),
    ("models", ('    xs.extend([7, 8])', '    xs.append(contentsOf: [7, 8])')),
    ("models", ('    xs.extend([7, 8])', '    xs.extend([7, 8]);')),
    ("models", ('    xs.extend([7, 8])', '    xs.push(7, 8)')),
    ("models", ('    xs.extend([7, 8])', '    xs.extend(7, 8)')),
    ("models", ('    xs.extend([7, 8])', '    xs = xs + [7, 8]')),
    ("models", ('    print(xs.last() else 0)', '    print(xs[-1])')),
    ("models", ('    print(xs.last() else 0)', '    print(xs[xs.len() - 1])')),
    ("models", ('    print(xs.last() else 0)', '    print(xs.last().unwrap())')),
    ("models", ('    print(xs.last() else 0)', '    print(xs.at(-1))')),
    ("models", ('    print(xs.last() else 0)', '    print(xs.last)')),
    ("models", ('    print(xs.last() else 0)', '    print(xs.back())')),
    ("models", ('    print(xs.last() else 0)', '    print(xs[len(xs)-1])')),
    ("models", ('    print(xs.last() else 0)', '    print(xs.Last())')),
    ("models", ('    print(xs.last() else 0)', '    print(xs.last()!)')),
    ("models", ('    print(xs.len() > LIMIT)', '    print(xs.length > LIMIT)')),
    ("models", ('    print(xs.len() > LIMIT)', '    print(xs.size() > LIMIT)')),
    ("models", ('    print(xs.len() > LIMIT)', '    print(xs.count > LIMIT)')),
    ("models", ('    print(xs.len() > LIMIT)', '    print(#xs > LIMIT)')),
    ("models", ('    print(xs.len() > LIMIT)', '    print(xs.len() as i64 > LIMIT)')),
    ("models", ('    print(xs.len() > LIMIT)', '    print((int) xs.len() > LIMIT)')),
    ("models", ('    print(xs.len() > LIMIT)', '    print(int(xs.len()) > LIMIT)')),
    ("models", ('    print(xs.len() > LIMIT)', '    print(xs.len() > Self::LIMIT)')),
    ("models", ('    print(xs.len() > LIMIT)', '    print(xs.len() > self.LIMIT)')),
    ("models", ('    print(xs.len() > LIMIT)', '    print(xs.len() > LIMIT);')),
    ("models", ('    print(xs.len() > LIMIT)', '    print(count($xs) > LIMIT)')),
    ("models", ('    m := {"one": 1, "two": 2}', '    m := dict(one=1, two=2)')),
    ("models", ('    m := {"one": 1, "two": 2}', '    m := map[string]int{"one": 1, "two": 2}')),
    ("models", ('    m := {"one": 1, "two": 2}', '    m := HashMap::from([("one", 1), ("two", 2)])')),
    ("models", ('    m := {"one": 1, "two": 2}', '    m := mapOf("one" to 1, "two" to 2)')),
    ("models", ('    m := {"one": 1, "two": 2}', '    m := {one: 1, two: 2}')),
    ("models", ('    m := {"one": 1, "two": 2}', '    m := ["one": 1, "two": 2]')),
    ("models", ('    m := {"one": 1, "two": 2}', '    m := %{"one" => 1, "two" => 2}')),
    ("models", ('    m := {"one": 1, "two": 2}', '    m := {"one" => 1, "two" => 2}')),
    ("models", ('    m := {"one": 1, "two": 2}', '    m := Map.of("one", 1, "two", 2)')),
    ("models", ('    m := {"one": 1, "two": 2}', "    m := {'one': 1, 'two': 2}")),
    ("models", ('    m := {"one": 1, "two": 2}', '    m := {"one": 1, "two": 2,}')),
    ("models", ('    m := {"one": 1, "two": 2}', '    m := {"one" = 1, "two" = 2}')),
    ("models", ('    m := {"one": 1, "two": 2}', '    m := {["one"] = 1, ["two"] = 2}')),
    ("models", ('    for k, v in m\n', '    for k, v in m.items():\n')),
    ("models", ('    for k, v in m\n', '    for (k, v) in m\n')),
    ("models", ('    for k, v in m\n', '    for k, v in pairs(m) do\n')),
    ("models", ('    for k, v in m\n', '    for k, v := range m\n')),
    ("models", ('    for k, v in m\n', '    for (k, v) in &m\n')),
    ("models", ('    for k, v in m\n', '    for k, v in m.entries()\n')),
    ("models", ('    for k, v in m\n', '    for [k, v] of Object.entries(m)\n')),
    ("models", ('    for k, v in m\n', '    for (const [k, v] of m)\n')),
    ("models", ('    for k, v in m\n', '    for k, v in m.iter()\n')),
    ("models", ('    for k, v in m\n', '    foreach (var (k, v) in m)\n')),
    ("models", ('    for k, v in m\n', '    for (k, v) in m.items()\n')),
    ("models", ('    for k, v in m\n', '    for k, v in m.items()\n')),
    ("models", ('    for k, v in m\n', '    for k in m\n        v := m[k]\n')),
    ("models", ('        print("{k}={v}")', '        println!("{}={}", k, v);')),
    ("models", ('        print("{k}={v}")', '        print("\\(k)=\\(v)")')),
    ("models", ('        print("{k}={v}")', '        print("${k}=${v}")')),
    ("models", ('        print("{k}={v}")', '        print("#{k}=#{v}")')),
    ("models", ('        print("{k}={v}")', '        printf("%s=%d\\n", k, v)')),
    ("models", ('        print("{k}={v}")', '        print(k + "=" + v)')),
    ("models", ('        print("{k}={v}")', '        print(f"{k}={v}")')),
    ("models", ('        print("{k}={v}")', '        print(k, "=", v)')),
    ("models", ('        print("{k}={v}")', '        fmt.Printf("%s=%d\\n", k, v)')),
    ("models", ('        print("{k}={v}")', '        System.out.println(k + "=" + v);')),
    ("models", ('        print("{k}={v}")', '        puts "#{k}=#{v}"')),
    ("models", ('        print("{k}={v}")', '        print("{k}={v}", end="\\n")')),
    ("models", ('        print("{k}={v}")', '        print("%s=%d" % (k, v))')),
    ("models", ('        print("{k}={v}")', '        print("{}={}".format(k, v))')),
    ("models", ('    print(m.keys().len())', '    print(len(m.keys()))')),
    ("models", ('    print(m.keys().len())', '    print(m.size)')),
    ("models", ('    print(m.keys().len())', '    print(Object.keys(m).length)')),
    ("models", ('    print(m.keys().len())', '    print(m.keys().count())')),
    ("models", ('    print(m.keys().len())', '    print(m.Count)')),
    ("models", ('    print(m.keys().len())', '    print(len(m))')),
    ("models", ('    print(m.keys().len())', '    print(m.keys().size())')),
    ("models", ('    print(m.keys().len())', '    print(m.size())')),
    ("models", ('    print(m.keys().len())', '    print(m.length)')),
    ("models", ('    print(m.keys().len())', '    print(m.len())')),
    ("models", ('    print(word.trim().to_lower())', '    print(word.strip().lower())')),
    ("models", ('    print(word.trim().to_lower())', '    print(word.trim().toLowerCase())')),
    ("models", ('    print(word.trim().to_lower())', '    print(strings.ToLower(strings.TrimSpace(word)))')),
    ("models", ('    print(word.trim().to_lower())', '    print(word.Trim().ToLower())')),
    ("models", ('    print(word.trim().to_lower())', '    print(word.trim().to_lowercase())')),
    ("models", ('    print(word.trim().to_lower())', '    print(word.strip.downcase)')),
    ("models", ('    print(word.trim().to_lower())', '    print(trim(strtolower(word)))')),
    ("models", ('    print(word.trim().to_lower())', '    print(word.trim().lowercased())')),
    ("models", ('    print(word.trim().to_lower())', '    print(word.trim().lower())')),
    ("models", ('    print(word.trim().to_lower())', '    print(word.strip().to_lower())')),
    ("models", ('    print(word.trim().to_lower())', '    print(word.trimmingCharacters(in: .whitespaces).lowercased())')),
    ("models", ('    print(word.trim().to_lower())', '    print(word.lower().strip())')),
    ("models", ('    print(word.trim().to_lower())', '    print(word.trim().toLower())')),
    ("models", ('    print(word.trim().to_lower())', '    print(word.trim().to_lower)')),
    ("models", ('    print(word.find("l") else -1)', '    print(word.find("l"))')),
    ("models", ('    print(word.find("l") else -1)', '    print(word.indexOf("l"))')),
    ("models", ('    print(word.find("l") else -1)', '    print(strings.Index(word, "l"))')),
    ("models", ('    print(word.find("l") else -1)', '    print(word.index("l"))')),
    ("models", ('    print(word.find("l") else -1)', '    print(word.IndexOf("l"))')),
    ("models", ('    print(word.find("l") else -1)', '    print(word.find("l").unwrap_or(-1))')),
    ("models", ('    print(word.find("l") else -1)', '    print(strpos(word, "l"))')),
    ("models", ('    print(word.find("l") else -1)', '    print(word.find("l") ?? -1)')),
    ("models", ('    print(word.find("l") else -1)', "    print(word.find('l') else -1)")),
    ("models", ('    print(word.find("l") else -1)', '    print(word.find("l") or -1)')),
    ("models", ('    print(word.find("l") else -1)', '    print(word.search("l"))')),
    ("models", ('    sq := 2.pow(10)', '    sq := 2 ** 10')),
    ("models", ('    sq := 2.pow(10)', '    sq := Math.pow(2, 10)')),
    ("models", ('    sq := 2.pow(10)', '    sq := math.Pow(2, 10)')),
    ("models", ('    sq := 2.pow(10)', '    sq := pow(2, 10)')),
    ("models", ('    sq := 2.pow(10)', '    sq := 2 ^ 10')),
    ("models", ('    sq := 2.pow(10)', '    sq := 2.pow(10);')),
    ("models", ('    sq := 2.pow(10)', '    sq := 2i32.pow(10)')),
    ("models", ('    sq := 2.pow(10)', '    sq := 1 << 10')),
    ("models", ('    sq := 2.pow(10)', '    sq := 2.0 ** 10')),
    ("models", ('    sq := 2.pow(10)', '    sq := math.pow(2, 10)')),
    ("models", ('    sq := 2.pow(10)', '    sq := 2**10')),
    ("models", ('    sq := 2.pow(10)', '    sq := (2).pow(10)')),
    ("models", ('    sq := 2.pow(10)', '    sq := 2.powi(10)')),
    ("models", ('    sq := 2.pow(10)', '    sq := 2.pow(10u32)')),
    ("models", ('    pairs := [1, 2].zip(["a", "b"])', '    pairs := zip([1, 2], ["a", "b"])')),
    ("models", ('    pairs := [1, 2].zip(["a", "b"])', '    pairs := list(zip([1, 2], ["a", "b"]))')),
    ("models", ('    pairs := [1, 2].zip(["a", "b"])', '    pairs := [1, 2].iter().zip(["a", "b"]).collect()')),
    ("models", ('    pairs := [1, 2].zip(["a", "b"])', '    pairs := [1, 2].zip(["a", "b"]).toList()')),
    ("models", ('    pairs := [1, 2].zip(["a", "b"])', '    pairs := _.zip([1, 2], ["a", "b"])')),
    ("models", ('    pairs := [1, 2].zip(["a", "b"])', '    pairs := [(1, "a"), (2, "b")]')),
    ("models", ('    pairs := [1, 2].zip(["a", "b"])', '    pairs := [[1, "a"], [2, "b"]]')),
    ("models", ('    pairs := [1, 2].zip(["a", "b"])', '    pairs := [1, 2].zip(["a", "b"]).to_list()')),
    ("models", ('    assert(xs.len() == 5)', '    assert xs.len() == 5, "five"')),
    ("models", ('    assert(xs.len() == 5)', '    assert len(xs) == 5')),
    ("models", ('    assert(xs.len() == 5)', '    assert_eq!(xs.len(), 5);')),
    ("models", ('    assert(xs.len() == 5)', '    assertEquals(5, xs.len())')),
    ("models", ('    assert(xs.len() == 5)', '    assert(xs.len() == 5);')),
    ("models", ('    assert(xs.len() == 5)', '    assert!(xs.len() == 5)')),
    ("models", ('    assert(xs.len() == 5)', '    assert(xs.len() == 5, "five")')),
    ("models", ('    assert(xs.len() == 5)', '    assert xs.len() == 5')),
    ("models", ('    assert(xs.len() == 5)', '    Debug.Assert(xs.Count == 5);')),
    ("models", ('    assert(xs.len() == 5)', '    expect(xs.len()).toBe(5)')),
    ("models", ('    assert(xs.len() == 5)', '    assert_eq(5, xs.len())')),
    ("models", ('    ys := xs\n', '    ys := xs.copy()\n')),
    ("models", ('    ys := xs\n', '    ys := xs.clone()\n')),
    ("models", ('    ys := xs\n', '    ys := [...xs]\n')),
    ("models", ('    ys := xs\n', '    ys := xs[:]\n')),
    ("models", ('    ys := xs\n', '    ys := list(xs)\n')),
    ("models", ('    ys := xs\n', '    ys := new ArrayList<>(xs)\n')),
    ("models", ('    ys := xs\n', '    ys := xs.slice()\n')),
    ("models", ('    ys := xs\n', '    ys := xs.dup\n')),
    ("models", ('    ys := xs\n', '    ys := xs.to_vec()\n')),
    ("models", ('    ys := xs\n', '    ys := copy.copy(xs)\n')),
    ("models", ('    ys := xs\n', '    ys := append([]int{}, xs...)\n')),
    ("models", ('    ys := xs\n', '    ys := xs.toMutableList()\n')),
    ("models", ('    ys := xs\n', '    ys := &xs\n')),
    ("models", ('    ys := xs\n', '    ys := xs.clone();\n')),
    ("models", ('    print(ys == xs)', '    print(ys.equals(xs))')),
    ("models", ('    print(ys == xs)', '    print(ys === xs)')),
    ("models", ('    print(ys == xs)', '    print(ys is xs)')),
    ("models", ('    print(ys == xs)', '    print(reflect.DeepEqual(ys, xs))')),
    ("models", ('    print(ys == xs)', '    print(ys.SequenceEqual(xs))')),
    ("models", ('    print(ys == xs)', '    print(Arrays.equals(ys, xs))')),
    ("models", ('    print(ys == xs)', '    print(ys.eq(&xs))')),
    ("models", ('    print(ys == xs)', '    print(ys == xs);')),
    ("models", ('    print(ys == xs)', '    print(ys.contentEquals(xs))')),
    ("models", ('fn main()\n    r := ', '/* entry */\nfn main()\n    r := ')),
    ("models", ('fn main()\n    r := ', 'fn main() {\n    r := ')),
    ("models", ('fn main()\n    r := ', 'def main():\n    r := ')),
    ("models", ('fn main()\n    r := ', 'func main()\n    r := ')),
    ("models", ('fn main()\n    r := ', 'fn main() -> ()\n    r := ')),
    ("models", ('fn main()\n    r := ', 'public static void main(String[] args)\n    r := ')),
    ("models", ('fn main()\n    r := ', 'int main()\n    r := ')),
    ("models", ('fn main()\n    r := ', 'fn main():\n    r := ')),
    ("models", ('fn main()\n    r := ', 'fn main(args List[str])\n    r := ')),
    ("models", ('fn main()\n    r := ', '@main\nfn main()\n    r := ')),
    ("models", ('fn main()\n    r := ', 'fn main() void\n    r := ')),
    ("models", ('    r := Rect(w: 2, h: 3)', '    r := Rect(2, 3)')),
    ("models", ('    r := Rect(w: 2, h: 3)', '    r := Rect(w=2, h=3)')),
    ("models", ('    r := Rect(w: 2, h: 3)', '    r := Rect{w: 2, h: 3}')),
    ("models", ('    r := Rect(w: 2, h: 3)', '    r := new Rect(2, 3)')),
    ("models", ('    r := Rect(w: 2, h: 3)', '    r := Rect::new(2, 3)')),
    ("models", ('    r := Rect(w: 2, h: 3)', '    r := Rect.new(2, 3)')),
    ("models", ('    r := Rect(w: 2, h: 3)', '    r := Rect(w: 2, h: 3, name: nil)')),
    ("models", ('    r := Rect(w: 2, h: 3)', '    let r = Rect(w: 2, h: 3)')),
    ("models", ('    r := Rect(w: 2, h: 3)', '    r := Rect(h: 3, w: 2)')),
    ("models", ('    r := Rect(w: 2, h: 3)', '    r := Rect(2, h: 3)')),
    ("models", ('    r := Rect(w: 2, h: 3)', '    r := Rect(w: 2, 3)')),
    ("models", ('    r := Rect(w: 2, h: 3)', '    var r = new Rect { w = 2, h = 3 };')),
    ("models", ('    r := Rect(w: 2, h: 3)', '    r := Rect(.w = 2, .h = 3)')),
    ("models", ('    r := Rect(w: 2, h: 3)', '    r := &Rect{w: 2, h: 3}')),
    ("models", ('    print(r.label())', '    print(r.label)')),
    ("models", ('    print(r.label())', '    print(r->label())')),
    ("models", ('    print(r.label())', '    print(r::label())')),
    ("models", ('    print(r.label())', '    print(Shape.label(r))')),
    ("models", ('    print(r.label())', '    print(label(r))')),
    ("models", ('    print(r.label())', '    print(r.label());')),
    ("models", ('    print(r.label())', '    console.log(r.label())')),
    ("models", ('    print(r.label())', '    println(r.label())')),
    ("models", ('    print(r.label())', '    System.out.println(r.label());')),
    ("models", ('    print(r.label())', '    puts r.label')),
    ("models", ('    print(r.label())', '    echo r.label()')),
    ("models", ('    print(r.label())', '    fmt.Println(r.label())')),
    ("models", ('    print(r.label())', '    print(str(r.label()))')),
    ("models", ('    print("{t.w} {t.h} {t.name}")', '    print(t.w, t.h, t.name)')),
    ("models", ('    print("{t.w} {t.h} {t.name}")', '    print(f"{t.w} {t.h} {t.name}")')),
    ("models", ('    print("{t.w} {t.h} {t.name}")', '    print("%d %d %s" % (t.w, t.h, t.name))')),
    ("models", ('    print("{t.w} {t.h} {t.name}")', '    print(t.w + " " + t.h + " " + t.name)')),
    ("models", ('    print("{t.w} {t.h} {t.name}")', '    print("${t.w} ${t.h} ${t.name}")')),
    ("models", ('    print("{t.w} {t.h} {t.name}")', '    print("{} {} {}".format(t.w, t.h, t.name))')),
    ("models", ('    print("{t.w} {t.h} {t.name}")', '    println!("{} {} {}", t.w, t.h, t.name);')),
    ("models", ('    print("{t.w} {t.h} {t.name}")', '    print("{t.w} {t.h} {t.name}");')),
    ("models", ('    ks.map(|k| k * w)', '    ks.map(lambda k: k * self.w)')),
    ("models", ('    ks.map(|k| k * w)', '    ks.map(k => k * this.w)')),
    ("models", ('    ks.map(|k| k * w)', '    ks.map { it * w }')),
    ("models", ('    ks.map(|k| k * w)', '    ks.map { $0 * w }')),
    ("models", ('    ks.map(|k| k * w)', '    ks.map(|&k| k * self.w)')),
    ("models", ('    ks.map(|k| k * w)', '    ks.map(func(k int) int { return k * w })')),
    ("models", ('    ks.map(|k| k * w)', '    ks.map((k) => k * w)')),
    ("models", ('    ks.map(|k| k * w)', '    ks.map(|k| { k * w })')),
    ("models", ('    ks.map(|k| k * w)', '    ks.map(|k| return k * w)')),
    ("models", ('    ks.map(|k| k * w)', '    ks.map(fn(k) => k * w)')),
    ("models", ('    ks.map(|k| k * w)', '    ks.map(|k| k * self.w).collect()')),
    ("models", ('    ks.map(|k| k * w)', '    ks.iter().map(|k| k * self.w).collect()')),
    ("models", ('    ks.map(|k| k * w)', '    ks.map(function(k) { return k * w })')),
    ("models", ('    ks.map(|k| k * w)', '    ks.map(&:to_i)')),
    ("models", ('    ks.map(|k| k * w)', '    ks.Select(k => k * w).ToList()')),
    ("models", ('    ks.map(|k| k * w)', '    ks.stream().map(k -> k * w).toList()')),
    ("models", ('    ks.map(|k| k * w)', '    ks.map(|k: int| k * w)')),
    ("models", ('    ks.map(|k| k * w)', '    ks.map(|k int| -> int k * w)')),
    ("models", ('    ks.map(|k| k * w)', '    [k * w for k in ks]')),
    ("models", ('    ks.map(|k| k * w)', '    list(map(lambda k: k * w, ks))')),
    ("models", ('    print(r.scaled([1, 2]))', '    print(r.scaled(ks: [1, 2]))')),
    ("models", ('    print(r.scaled([1, 2]))', '    print(r.scaled(vec![1, 2]))')),
    ("models", ('    print(r.scaled([1, 2]))', '    print(r.scaled([]int{1, 2}))')),
    ("models", ('    print(r.scaled([1, 2]))', '    print(r.scaled(List.of(1, 2)))')),
    ("models", ('    print(r.scaled([1, 2]))', '    print(r.scaled(new int[] {1, 2}))')),
    ("models", ('    print(r.scaled([1, 2]))', '    print(r.scaled(listOf(1, 2)))')),
    # Failing closures, generic closures, guarded arms of payload enums,
    # generators and channels of records, in another language's spelling.
    ("failing", ("    if not done", "    if !done")),
    ("failing", ("    if not done", "    if !done == true")),
    ("failing", ("    if not done", "    if (!done)")),
    ("failing", ("    doubled := |s str| parse(s)? * 2", "    doubled := |s: str| parse(s)? * 2")),
    ("failing", ("    doubled := |s str| parse(s)? * 2", "    doubled := (s: str) => parse(s)? * 2")),
    ("failing", ("    doubled := |s str| parse(s)? * 2", "    doubled := |s: &str| parse(s)? * 2")),
    ("failing", ("fn adder[T Add](x T) fn(T) T", "fn adder<T: Add>(x T) fn(T) T")),
    ("failing", ("fn adder[T Add](x T) fn(T) T", "fn adder[T: Add](x T) fn(T) T")),
    ("failing", ("        elif i % 3 == 1", "        else if i % 3 == 1")),
    ("failing", ('            yield Tok.Word("w".repeat(i))', '            yield Tok.Word("w" * i)')),
    ("failing", ("            yield Tok.Pair(a: i, b: i % 2)", "            yield Tok.Pair(i, i % 2)")),
    ("failing", ("            yield Tok.Pair(a: i, b: i % 2)", "            yield Tok::Pair { a: i, b: i % 2 }")),
    ("failing", ("    ch := Channel[Job](4)", "    ch := make(chan Job, 4)")),
    ("failing", ("    mut groups := Map[str, List[int?]]()", "    mut groups := Map<str, List<int?>>()")),
    ("failing", ("    mut groups := Map[str, List[int?]]()", "    mut groups := Map[str, List[Option[int]]]()")),
    ("failing", ('    groups["a"] = [1, none]', '    groups["a"] = [Some(1), None]')),
    ("failing", ('    groups["a"] = [1, none]', '    groups["a"] = [1, null]')),
    ("failing", ("        return ParseErr.Empty", "        return Err(ParseErr.Empty)")),
    ("failing", ("        return ParseErr.Empty", "        return ParseErr::Empty")),
    ("failing", ("    if s.len() == 0", "    if len(s) == 0")),
    ("failing", ("    j.words.len()", "    j.words.length")),
    ("failing", ("        Tok.Num(v) if v % 2 == 0 => \"even {v}\"", "        Tok::Num(v) if v % 2 == 0 => \"even {v}\",")),
    ("failing", ("        Tok.End => \"end\"", "        _ => \"end\"")),
    ("failing", ("    print(add3(4))", "    println!(\"{}\", add3(4));")),
    ("failing", ("    print(r)", "    console.log(r)")),
    # Trait objects that fail, in lists and maps, a bounded generic call
    # and a generator that stops at the first failure.
    ("sources", ("    fn read(self, n int) str ! Ce\n    fn name", "    fn read(&self, n: int) -> Result<str, Ce>;\n    fn name")),
    ("sources", ("fn first[T Source](s T, n int) str ! Ce", "fn first<T: Source>(s: T, n: int) -> Result<str, Ce>")),
    ("sources", ("fn first[T Source](s T, n int) str ! Ce", "fn first[T: Source](s T, n int) str ! Ce")),
    ("sources", ("    s.read(n)?.to_upper()", "    return s.read(n)?.to_upper();")),
    ("sources", ("    s.read(n)?.to_upper()", "    s.read(n)?.toUpperCase()")),
    ("sources", ("    for s in srcs\n", "    for (s in srcs)\n")),
    ("sources", ("    for k, s in m\n", "    for (k, s) in m\n")),
    ("sources", ("    for k, s in m\n", "    for k, s := range m\n")),
    ("sources", ("    for i in 1..=n\n", "    for i in range(1, n + 1)\n")),
    ("sources", ("    v.push(Mem(text: \"hello\"))", "    v.push(Mem { text: \"hello\" })")),
    ("sources", ("    v.push(Mem(text: \"hello\"))", "    v.push(new Mem(\"hello\"))")),
    ("sources", ("    v.push(Fail(path: \"/x\"))", "    v.append(Fail(path: \"/x\"))")),
    ("sources", ("    mut v := srcs", "    let mut v = srcs;")),
    ("sources", ("        if n > self.text.len()", "        if n > len(self.text)")),
    ("sources", ("        if n > self.text.len()", "        if (n > self.text.length)")),
    ("sources", ("        self.text.slice(0, n)", "        self.text[0:n]")),
    ("sources", ("            return Ce.Syntax(at: Loc(line: 1, col: n), what: \"past end\")",
                 "            return Err(Ce::Syntax { at: Loc { line: 1, col: n }, what: \"past end\" })")),
    ("sources", ("    print([l for l in lines(v[0], 7)])", "    print(lines(v[0], 7).collect())")),
    ("sources", ("        out.push(t)\n    out", "        out.push(t)\n    return out")),
    # Counting, formatting and C-style loops and tests in the habits of
    # Python, JavaScript, Go, Java, C and Rust, in and around expressions.
    ("counts", ('print("{xs.len()} items")', 'print("{len(xs)} items")')),
    ("counts", ('print("{xs.len()} items")', 'print(len(xs), "items")')),
    ("counts", ('print("{xs.len()} items")', 'print(str(len(xs)) + " items")')),
    ("counts", ('print("{xs.len()} items")', 'print("%d items" % len(xs))')),
    ("counts", ('print("{xs.len()} items")', 'print(f"{len(xs)} items")')),
    ("counts", ('print("{xs.len()} items")', 'print(`${xs.length} items`)')),
    ("counts", ('print("{xs.len()} items")', 'print("{} items".format(len(xs)))')),
    ("counts", ('print("{xs.len()} items")', 'print(String.format("%d items", xs.size()))')),
    ("counts", ('print("{xs.len()} items")', 'fmt.Printf("%d items\\n", len(xs))')),
    ("counts", ('print("{xs.len()} items")', 'println!("{} items", xs.len());')),
    ("counts", ('print("{xs.len()} items")', 'console.log(`${xs.length} items`)')),
    ("counts", ('if xs.len() > 2 and m.len() == 2', 'if len(xs) > 2 && len(m) == 2')),
    ("counts", ('if xs.len() > 2 and m.len() == 2', 'if (xs.length > 2 && m.size() == 2)')),
    ("counts", ('if xs.len() > 2 and m.len() == 2', 'if xs.len() > 2 and m.len() == 2:')),
    ("counts", ('last := xs[xs.len() - 1]', 'last := xs[len(xs) - 1]')),
    ("counts", ('last := xs[xs.len() - 1]', 'last := xs[xs.length - 1]')),
    ("counts", ('last := xs[xs.len() - 1]', 'last := xs[-1]')),
    ("counts", ('last := xs[xs.len() - 1]', 'last := xs.last()')),
    ("counts", ('last := xs[xs.len() - 1]', 'let last = xs[xs.length - 1];')),
    ("counts", ('    while i < xs.len()\n        i += 1', '    while (i < xs.length) {\n        i++\n    }')),
    ("counts", ('    while i < xs.len()\n        i += 1', '    while i < len(xs):\n        i += 1')),
    ("counts", ('        i += 1', '        i++')),
    ("counts", ('        i += 1', '        i++;')),
    ("counts", ('        i += 1', '        ++i')),
    ("counts", ('        i += 1', '        i = i + 1')),
    ("counts", ('    j -= 1', '    j--')),
    ("counts", ('    j -= 1', '    --j')),
    ("counts", ('    j -= 1', '    j -= 1;')),
    ("counts", ('    if a or b and c', '    if a || b && c')),
    ("counts", ('    if a or b and c', '    if (a || b && c)')),
    ("counts", ('    if a or b and c', '    if a || (b && c)')),
    ("counts", ('    if not a and b', '    if !a && b')),
    ("counts", ('    if not a and b', '    if (!a && b) {')),
    ("counts", ('    if not a and b', '    if not a && b')),
    ("counts", ('    for k in 0..xs.len()', '    for (k = 0; k < xs.len(); k++)')),
    ("counts", ('    for k in 0..xs.len()', '    for (let k = 0; k < xs.length; k++)')),
    ("counts", ('    for k in 0..xs.len()', '    for k in range(len(xs)):')),
    ("counts", ('    for k in 0..xs.len()', '    for k := 0; k < len(xs); k++')),
    ("counts", ('    for k in 0..xs.len()', '    for (int k = 0; k < xs.size(); ++k)')),
    ("counts", ('        elif k == 2', '        else if k == 2')),
    ("counts", ('        elif k == 2', '        elif k == 2:')),
    ("counts", ('        elif k == 2', '        } else if (k == 2) {')),
    ("counts", ('        elif k == 2', '        elsif k == 2')),
    ("counts", ('        elif k == 2', '        elseif k == 2')),
    ("counts", ('    if o == none', '    if o == null')),
    ("counts", ('    if o == none', '    if o is None')),
    ("counts", ('    if o == none', '    if o === undefined')),
    ("counts", ('    if o == none', '    if o == nil')),
    ("counts", ('    if o == none', '    if (o == null)')),
    ("counts", ('    if o == none', '    if !o')),
    ("counts", ('fn count(xs List[int]) int', 'fn count(xs List<int>) int')),
    ("counts", ('fn count(xs List[int]) int', 'fn count(xs: List<int>) -> int')),
    ("counts", ('fn count(xs List[int]) int', 'fn count(xs []int) int')),
    ("counts", ('fn count(xs List[int]) int', 'fn count(xs Vec<int>) int')),
    ("counts", ('fn count(xs List[int]) int', 'fn count(xs int[]) int')),
    ("counts", ('fn count(xs List[int]) int', 'fn count(xs list[int]) int')),
    ("counts", ('fn count(xs List[int]) int', 'fn count(xs ArrayList<Integer>) int')),
    ("counts", ('    xs.len()\n', '    return len(xs)\n')),
    ("counts", ('    xs.len()\n', '    return xs.length;\n')),
    ("counts", ('    xs.len()\n', '    xs.count()\n')),
    ("counts", ('    m := {"a": 1, "b": 2}', '    m := Map<str, int>{"a": 1, "b": 2}')),
    ("counts", ('    print("{n} and {i}")', '    print(n + " and " + i)')),
    ("counts", ('    print("{n} and {i}")', '    print(str(n) + " and " + str(i))')),
    ("counts", ('    print("{n} and {i}")', '    print("%f and %d" % (n, i))')),
    ("counts", ('    print("{n} and {i}")', '    print("%s and %s" % (n, i))')),
    ("counts", ('    print("{n} and {i}")', '    print("${n} and ${i}")')),
    ("counts", ('    print("{n} and {i}")', '    print(f"{n} and {i}")')),
    ("counts", ('    print("{n} and {i}")', '    print("{n:.1f} and {i}")')),
    ("counts", ('    print("{n} and {i}")', '    print(n, "and", i)')),
    ("counts", ('    print("{n} and {i}")', '    System.out.println(n + " and " + i);')),
    ("counts", ('    print("{n} and {i}")', '    print("\\(n) and \\(i)")')),
    # Lua's and Ruby's header words, Rust's text made of a literal.
    ("basics", ("    while total > 10", "    while total > 10 do")),
    ("kinds", ("        if w.len() > 1", "        if w.len() > 1 then")),
    ("others", ('    if word == "hello"', '    if word == "hello" then')),
    ("basics", ('    name := "ann"', '    name := String::from("ann")')),
    ("loops", ('    mut acc := ""', '    mut acc := String::new()')),
]


def spread(text, rng):
    """TEXT with comments and blank lines between its lines and comments
    after them, outside multi-line strings and bracketed continuations."""
    out, depth, quoted, doc = [], 0, False, False
    for line in text.split("\n"):
        body = line.strip()
        # A `##` line documents the line under it: nothing goes between.
        free = depth == 0 and not quoted and body and not body.startswith(("@", "##")) and not doc
        doc = body.startswith("##")
        if free and rng.random() < 0.3:
            pad = line[:len(line) - len(line.lstrip())]
            out += [pad + "# apart: a note between"] + ([""] if rng.random() < 0.5 else [])
        end = code_end(line)
        if free and end == len(line) and rng.random() < 0.3 and not body.endswith(("(", "[", "{", ",")):
            line += "  # apart: after"
        out.append(line)
        if '"""' in line[:end] and line[:end].count('"""') % 2:
            quoted = not quoted
        code = re.sub(r'"(\\.|[^"\\])*"|\'(\\.|[^\'\\])*\'', "", line[:end])
        depth = max(0, depth + sum(code.count(c) for c in "([{") - sum(code.count(c) for c in ")]}"))
    return "\n".join(out)


def sweep_mistake(job):
    k, (base, *edits) = job
    text = open(os.path.join(ROOT, "tests", "mistakes", base + ".zyl")).read()
    broken = text
    for old, new in edits:
        if old not in broken:
            return f"mistake {k} ({base}): `{old}` is not in the program"
        broken = broken.replace(old, new, 1)
    if OPTS["--apart"]:
        broken = spread(broken, random.Random(int(OPTS["--apart"]) * 1000003 + k))
    notes = broken.count("# apart:")
    what = f"mistake {k} ({base}): " + "; ".join(f"{o!r} -> {n!r}" for o, n in edits)
    work = tempfile.mkdtemp(prefix="sweep_mistakes")
    try:
        name = os.path.join(work, "p.zyl")
        with open(name, "w") as f:
            f.write(broken)
        before, _ = errors("p.zyl", work)
        if not before:
            return None
        p = subprocess.run([EXE, "check", "p.zyl"], cwd=work, env=ENV, capture_output=True, text=True, timeout=300)
        fixed = re.findall(r"^fixed (.*)$", p.stdout + p.stderr, re.M)
        if not fixed:
            return None
        after, out = errors("p.zyl", work)
        # A mistake is written into a whole program: a module it names is
        # there or the fix is wrong.
        new = [e for e in after if e not in before and (not HIDDEN.search(e[1]) or "there is no module" in e[1])]
        found = []
        if new:
            found.append("new errors: " + "; ".join(f"[{r}] {m}" for r, m in new))
        elif len(after) >= len(before) and not any(HIDDEN.search(e[1]) for e in after):
            found.append("no error mended")
        # Braces around a literal's value that make a set of one are warned
        # of with their removal offered: the fixed program says so itself.
        if not after and "warning[type.coll.23]" not in out:
            code, got, _ = run(["run", "p.zyl"], work)
            want = subprocess.run([EXE, "run", os.path.join(ROOT, "tests", "mistakes", base + ".zyl")], env=ENV,
                                  capture_output=True, text=True, timeout=300).stdout
            if code != 0 or got != want:
                found.append(f"the fixed program prints other output (status {code})")
        kept = open(name).read().count("# apart:")
        if kept != notes:
            found.append(f"{notes - kept} comment(s) of the {notes} between the lines lost")
        if not found:
            return None
        diff = subprocess.run(["diff", os.path.join(ROOT, "tests", "mistakes", base + ".zyl"), name],
                              capture_output=True, text=True).stdout
        return what + ": " + "; ".join(found) + "\n  " + "\n  ".join(fixed) + "\n" + diff + \
            "\n".join(out.splitlines()[:10])
    except subprocess.TimeoutExpired:
        return what + ": timed out"
    finally:
        shutil.rmtree(work, ignore_errors=True)


ALONE = {}


def alone(j, fixed=False):
    """The errors of mistake j written alone into its program (none: a
    mistake that only warns, whose copy needn't print the same), or with
    fixed those `zyl fix` leaves of them."""
    if j not in ALONE:
        base, (old, new) = MISTAKES[j]
        work = tempfile.mkdtemp(prefix="sweep_alone")
        try:
            text = open(os.path.join(ROOT, "tests", "mistakes", base + ".zyl")).read()
            broken = text.replace(old, new, 1)
            with open(os.path.join(work, "p.zyl"), "w") as f:
                f.write(broken)
            found, out = errors("p.zyl", work)
            ALONE[j] = (found, fix_in(work, broken)[1], {f for _, f in error_fixes(out)})
        finally:
            shutil.rmtree(work, ignore_errors=True)
    return ALONE[j][1 if fixed else 0]


def error_fixes(out):
    """Each error of a check's output with the fix it names ("" for none)."""
    got = []
    for line in out.splitlines():
        m = re.search(r": error\[([^\]]*)\]: (.*)", line)
        if m:
            got.append([(m.group(1), m.group(2)), ""])
        elif line.startswith("fix: ") and got and not got[-1][1]:
            got[-1][1] = line
    return [(e, f) for e, f in got]


def several(k, count):
    """Mistake k and count - 1 others of its program, each of one piece, an
    error when alone and at a place of its own in the program's text, or
    None."""
    base, *edits = MISTAKES[k]
    text = open(os.path.join(ROOT, "tests", "mistakes", base + ".zyl")).read()
    rng = random.Random("%s %d" % (OPTS["--seed"], k))
    picked, spans = [], []
    others = [j for j, m in enumerate(MISTAKES) if m[0] == base and len(m) == 2 and j != k]
    rng.shuffle(others)
    for j in ([k] if len(edits) == 1 else []) + others:
        old = MISTAKES[j][1][0]
        at = text.find(old)
        if at >= 0 and all(at + len(old) <= a or b <= at for a, b in spans) and alone(j):
            picked.append(j)
            spans.append((at, at + len(old)))
        if len(picked) == count:
            return base, text, picked, spans
    return None


def fix_in(work, text):
    """The text `zyl check` leaves after its certain fixes, checked again
    while it writes more (as a user runs it again), and its errors: several
    mistakes take more of its rounds than one. `zyl fix` would write the
    offered fixes too."""
    name = os.path.join(work, "p.zyl")
    with open(name, "w") as f:
        f.write(text)
    for _ in range(8):
        subprocess.run([EXE, "check", "p.zyl"], cwd=work, env=ENV, capture_output=True, text=True, timeout=300)
        now = open(name).read()
        if now == text:
            break
        text = now
    after, out = errors("p.zyl", work)
    return text, after, out


def sweep_several(k):
    chosen = several(k, int(OPTS["--several"]))
    if not chosen:
        return None
    base, text, picked, spans = chosen
    what = f"mistakes {picked} ({base}): " + "; ".join(f"{MISTAKES[j][1][0]!r} -> {MISTAKES[j][1][1]!r}" for j in picked)
    broken = text
    for j, (a, b) in sorted(zip(picked, spans), key=lambda x: -x[1][0]):
        broken = broken[:a] + MISTAKES[j][1][1] + broken[b:]
    work = tempfile.mkdtemp(prefix="sweep_several")
    try:
        with open(os.path.join(work, "p.zyl"), "w") as f:
            f.write(broken)
        before, _ = errors("p.zyl", work)
        together, after, out = fix_in(work, broken)
        found = []
        # An error one of the mistakes shows alone, or that its fixes leave
        # alone, isn't new: another's syntax error hid it until mended.
        seen = set(before) | {e for j in picked for e in alone(j) + alone(j, True)}
        new = [e for e in after if e not in seen and (not HIDDEN.search(e[1]) or "there is no module" in e[1])]
        # Nor is one whose fix is the one a mistake alone is given: the same
        # fault, which another mistake's text shows by another error (a method
        # that lost its `self` names `self.w` or a bare `w`).
        for j in picked:
            alone(j)
        given = {f for j in picked for f in ALONE[j][2] if f}
        fixes = dict(error_fixes(out))
        new = [e for e in new if fixes.get(e, "") not in given]
        if new:
            found.append("new errors: " + "; ".join(f"[{r}] {m}" for r, m in new))
        if not after and "warning[type.coll.23]" not in out:
            code, got, _ = run(["run", "p.zyl"], work)
            want = subprocess.run([EXE, "run", os.path.join(ROOT, "tests", "mistakes", base + ".zyl")], env=ENV,
                                  capture_output=True, text=True, timeout=300).stdout
            if code != 0 or got != want:
                found.append(f"the fixed program prints other output (status {code})")
        # One at a time: each mistake written into what the fixes of the
        # ones before left, at its first place there as alone. A mistake
        # whose fix is only offered stops the check of what comes after it,
        # so the order matters: all at once must give what one of the two
        # orders gives.
        def one_at_a_time(order):
            apart = text
            for j in order:
                old, new_text = MISTAKES[j][1]
                if old not in apart:
                    return None
                apart, _, _ = fix_in(work, apart.replace(old, new_text, 1))
            return apart
        # A mistake left with errors alone (its fix only offered) stops the
        # others wherever it stands in the text, so one at a time it comes
        # first as well: the ones after it then stay as written.
        blocking = [j for j in picked if alone(j, True)]
        first = blocking + [j for j in picked if j not in blocking]
        apart = one_at_a_time(picked)
        if (apart is not None and apart != together and one_at_a_time(picked[::-1]) not in (None, together) and
                (not blocking or first in (picked, picked[::-1]) or one_at_a_time(first) not in (None, together))):
            with open(os.path.join(work, "together.zyl"), "w") as f:
                f.write(together)
            diff = subprocess.run(["diff", "-", os.path.join(work, "together.zyl")], input=apart, capture_output=True,
                                  text=True).stdout
            found.append("all at once differs from one at a time (< one at a time, > all at once):\n" + diff)
        if not found:
            return None
        return what + ": " + "; ".join(found) + "\n" + "\n".join(out.splitlines()[:10])
    except subprocess.TimeoutExpired:
        return what + ": timed out"
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    inputs = sorted(os.path.join(d, f) for d, _, fs in os.walk(CASES) for f in fs if f.endswith(".zyl"))
    words = WORDS
    if words:
        inputs = [f for f in inputs if any(w in f for w in words)]
    found = 0
    work, jobs = sweep, inputs
    if HABIT_MODE:
        work, jobs = sweep_habit, [(f, h) for f in inputs if runnable(f) for h in HABITS]
    if MISTAKE_MODE:
        work, jobs = sweep_mistake, [(k, m) for k, m in enumerate(MISTAKES) if not words or m[0] in words]
        if OPTS["--several"]:
            work, jobs = sweep_several, [k for k, m in enumerate(MISTAKES) if not words or m[0] in words]
    with ThreadPoolExecutor(int(os.environ.get("ZYL_JOBS", "2"))) as pool:
        for r in pool.map(work, jobs):
            if r:
                found += 1
                print(r + "\n----", flush=True)
    print(f"sweep_fixes: {found} finding(s) in {len(jobs)} inputs")
    shutil.rmtree(CACHE, ignore_errors=True)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
