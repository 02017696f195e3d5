#!/usr/bin/env python3
"""The agreement sweep: `zyl check` and `zyl build` must agree on a program.

For each program of a corpus, runs `zyl check --no-fix` and `zyl build` (to
a scratch folder) and reports every disagreement: a program that checks
clean and doesn't build, one that check refuses and that builds, and an
internal error or a signal death of either command. A check that fails
only by a failing @test counts as clean, and a module file (no `main`)
needn't build. The corpora:
  cases     every .zyl under tests/cases (run in a copy of the tree, so the
            module folders beside a case come along)
  examples  every .zyl under examples/
  std       a tiny main that uses each std module
  docs      every ```zyl block of the documents (docs/, README.md)
  mutants   mutants of the case programs, made by the fuzzer's mutation
            (bench/fuzz_late.sh), --mutants N of them, seed --seed S
With --targets K, the first K programs of each corpus that check clean are
built for aarch64-linux and x86_64-windows too: a refusal of one target
only is a disagreement as well.
Prints each distinct disagreement (grouped by its first error line, with
numbers and quoted names blurred) with up to three programs that show it, then the figures
per corpus; exits 1 when there is one.

usage: sweep_agree.py ZYL_EXE [--corpus NAME,...] [--mutants N] [--seed S] [--targets K] [--keep DIR]
Runs ZYL_JOBS programs at a time; needs ZYL_ROOT.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

ROOT = os.environ.get("ZYL_ROOT") or sys.exit("sweep_agree: ZYL_ROOT is not set")
USAGE = __doc__.strip().splitlines()[-2]
args = sys.argv[1:]
if not args or args[0].startswith("-"):
    sys.exit(USAGE)
EXE = os.path.abspath(args.pop(0))
opts = {"--corpus": "cases,examples,std,docs,mutants", "--mutants": "1500", "--seed": "1", "--targets": "0",
        "--keep": ""}
while args:
    flag = args.pop(0)
    if flag not in opts or not args:
        sys.exit(USAGE)
    opts[flag] = args.pop(0)
CORPORA = opts["--corpus"].split(",")
JOBS = int(os.environ.get("ZYL_JOBS", "4"))
TARGETS = ["aarch64-linux", "x86_64-windows"]
# Generous: a busy machine makes a command slow, never wrong.
CAP = 120

scratch = opts["--keep"] or tempfile.mkdtemp(prefix="zyl-agree-")
os.makedirs(scratch, exist_ok=True)
ENV = dict(os.environ, ZYL_ROOT=ROOT, HOME=os.path.join(scratch, "home"), TMPDIR=os.path.join(scratch, "tmp"),
           ZYL_CACHE_DIR=os.path.join(scratch, "cache"), ZYL_CHECK_TEST_TIMEOUT_MS="20000")
ENV.pop("ZYL_ALLOW", None)
for d in ("home", "tmp", "cache", "progs", "out"):
    os.makedirs(os.path.join(scratch, d), exist_ok=True)


def fuzz_mutate():
    """The fuzzer's mutation, taken from bench/fuzz_late.sh so both mutate alike."""
    with open(os.path.join(ROOT, "bench", "fuzz_late.sh"), encoding="utf-8") as f:
        text = f.read()
    start, end = text.index("\nTOKEN = "), text.index("\ndef make_mutant")
    space = {}
    exec("import random, re\n" + text[start:end], space)
    return space["mutate"]


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


def case_programs():
    tree = os.path.join(scratch, "cases")
    if not os.path.isdir(tree):
        shutil.copytree(os.path.join(ROOT, "tests", "cases"), tree)
    out = []
    for d, _, names in os.walk(tree):
        out += [os.path.join(d, n) for n in sorted(names) if n.endswith(".zyl")]
    return sorted(out)


def example_programs():
    tree = os.path.join(scratch, "examples")
    if not os.path.isdir(tree):
        shutil.copytree(os.path.join(ROOT, "examples"), tree)
    return sorted(os.path.join(d, n) for d, _, names in os.walk(tree) for n in names if n.endswith(".zyl")
                  and "/modules/" not in os.path.join(d, n) + "/")


def std_programs():
    out = []
    base = os.path.join(ROOT, "std")
    for d, _, names in os.walk(base):
        for n in sorted(names):
            if not n.endswith(".zyl"):
                continue
            parts = os.path.relpath(os.path.join(d, n[:-4]), base).split(os.sep)
            if len(parts) == 2 and parts[0] == parts[1]:
                parts = parts[:1]
            name = "std." + ".".join(parts)
            out.append(write(os.path.join(scratch, "progs", "std", name, "main.zyl"),
                             "use %s\n\nfn main()\n    print(\"%s\")\n" % (name, name)))
    return sorted(out)


def doc_programs():
    out = []
    docs = [os.path.join(ROOT, "README.md")]
    for d, _, names in os.walk(os.path.join(ROOT, "docs")):
        docs += [os.path.join(d, n) for n in names if n.endswith(".md")]
    for doc in sorted(docs):
        with open(doc, encoding="utf-8") as f:
            lines = f.read().split("\n")
        inside, start, body = False, 0, []
        for i, line in enumerate(lines, 1):
            if not inside and re.match(r"^\s*```zyl\s*$", line):
                inside, start, body = True, i, []
            elif inside and re.match(r"^\s*```\s*$", line):
                inside = False
                tag = "%s-%d" % (os.path.relpath(doc, ROOT).replace("/", "_"), start)
                out.append(write(os.path.join(scratch, "progs", "docs", tag, "main.zyl"), "\n".join(body) + "\n"))
            elif inside:
                body.append(line)
    return out


def mutant_programs(cases):
    import random
    mutate = fuzz_mutate()
    seed, count = int(opts["--seed"]), int(opts["--mutants"])
    sources = [p for p in cases if "/run/" in p or "/check/" in p or "/agree/" in p]
    out = []
    for index in range(count):
        rng = random.Random(seed * 1000003 + index)
        src, other = rng.choice(sources), rng.choice(sources)
        with open(src, encoding="utf-8", errors="replace") as f:
            text = f.read()
        with open(other, encoding="utf-8", errors="replace") as f:
            other_text = f.read()
        for _ in range(rng.choice([1, 1, 2, 3])):
            _, text = mutate(text, other_text, rng)
        # Beside its source, so the modules it uses are found.
        out.append(write(os.path.join(os.path.dirname(src), "zz_mutant_%d.zyl" % index), text))
    return out


def run(argv, cwd):
    try:
        p = subprocess.run(argv, cwd=cwd, env=ENV, capture_output=True, text=True, errors="replace",
                           timeout=CAP, stdin=subprocess.DEVNULL)
        return p.returncode, p.stdout + p.stderr
    except subprocess.TimeoutExpired:
        return None, "(timed out after %ds)" % CAP


BROKEN = re.compile(r"internal error|Assertion|terminate called|Segmentation|AddressSanitizer|core dumped")


def verdict(status, text):
    """ok, refused or broken (an internal error, a signal or a time-out)."""
    if status is None or status < 0 or status >= 128 or BROKEN.search(text):
        return "broken"
    return "ok" if status == 0 else "refused"


def first_error(text):
    for line in text.split("\n"):
        if "error" in line or "internal" in line:
            return line.strip()
    return next((line.strip() for line in text.split("\n") if line.strip()), "(no output)")


def sweep_one(job):
    corpus, path, targets = job
    cwd, name = os.path.dirname(path), os.path.basename(path)
    status, text = run([EXE, "check", "--no-fix", name], cwd)
    check = verdict(status, text)
    # Failing @test functions fail the check by design, not the build.
    if check == "refused" and not re.search(r"^\S+:\d+:\d+: error\[", text, re.M) and re.search(r"^tests: .* [1-9]\d* fail", text, re.M):
        check = "ok"
    with open(path, encoding="utf-8", errors="replace") as f:
        has_main = re.search(r"^(pub )?(async )?fn main\(", f.read(), re.M)
    found = []
    if check == "broken":
        found.append(("check broken", first_error(text), path, None))
    builds = [None] + (TARGETS if targets and check == "ok" else [])
    for target in builds:
        exe = tempfile.mktemp(dir=os.path.join(scratch, "out"))
        argv = [EXE, "build", name, "-o", exe] + (["--target", target] if target else [])
        bstatus, btext = run(argv, cwd)
        build = verdict(bstatus, btext)
        for leftover in (exe, exe + ".exe"):
            if os.path.exists(leftover):
                os.remove(leftover)
        where = " (--target %s)" % target if target else ""
        if build == "broken":
            found.append(("build broken" + where, first_error(btext), path, target))
        elif check == "ok" and build == "refused" and has_main:
            found.append(("check ok, build refused" + where, first_error(btext), path, target))
        elif check == "refused" and build == "ok":
            found.append(("check refused, build ok" + where, first_error(text), path, target))
        if target is None and build != "ok":
            break
    return corpus, check, found


def main():
    cases = case_programs()
    lists = {"cases": lambda: [p for p in cases if "/zz_mutant_" not in p], "examples": example_programs,
             "std": std_programs, "docs": doc_programs, "mutants": lambda: mutant_programs(cases)}
    jobs = []
    for corpus in CORPORA:
        if corpus not in lists:
            sys.exit("sweep_agree: no corpus `%s` (%s)" % (corpus, ", ".join(lists)))
        progs = lists[corpus]()
        k = int(opts["--targets"])
        jobs += [(corpus, p, i < k) for i, p in enumerate(progs)]
    tried = {c: 0 for c in CORPORA}
    clean = {c: 0 for c in CORPORA}
    groups = {}
    with ThreadPoolExecutor(max_workers=JOBS) as pool:
        for corpus, check, found in pool.map(sweep_one, jobs):
            tried[corpus] += 1
            clean[corpus] += check == "ok"
            for kind, line, path, _ in found:
                key = (kind, re.sub(r"`[^`]*`", "`X`", re.sub(r"\d+", "N", re.sub(r"^\S+:\d+:\d+: ", "", line)))[:160])
                groups.setdefault(key, []).append((corpus, path, line))
    for (kind, _), hits in sorted(groups.items()):
        print("%s: %d program(s)" % (kind, len(hits)))
        for corpus, path, line in hits[:3]:
            print("  [%s] %s\n      %s" % (corpus, os.path.relpath(path, scratch), line))
    for c in CORPORA:
        n = sum(len([h for h in hits if h[0] == c]) for hits in groups.values())
        print("%-8s %5d programs, %5d check clean, %3d disagreement(s)" % (c, tried[c], clean[c], n))
    print("distinct disagreements: %d%s" % (len(groups), " (programs kept in %s)" % scratch if opts["--keep"] else ""))
    if not opts["--keep"]:
        shutil.rmtree(scratch, ignore_errors=True)
    return 1 if groups else 0


sys.exit(main())
