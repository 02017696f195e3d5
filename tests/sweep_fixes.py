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

usage: sweep_fixes.py ZYL_EXE [WORD...]   (only inputs whose path holds a WORD)
Runs ZYL_JOBS programs at a time; needs ZYL_ROOT.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

ROOT = os.environ.get("ZYL_ROOT") or sys.exit("sweep_fixes: ZYL_ROOT is not set")
if len(sys.argv) < 2:
    sys.exit(__doc__.strip().splitlines()[-2])
EXE = os.path.abspath(sys.argv[1])
CASES = os.path.join(ROOT, "tests", "cases")

# Errors that a fragment shows once its syntax error is mended.
HIDDEN = re.compile(r"unknown (name|type)|isn't declared|has no `main`|isn't known here|no method|has no field|"
                    r"there is no module|without a matching")
# Inputs that are fragments of programs: the fix is right, the program
# around it was never written (a pattern arm without `=>`, a `g` that
# returns `a || b` as an `int`, a bare variant compared without `Ord`).
FRAGMENTS = {
    "habits/stmt_switch.zyl",
    "parse/errors.zyl",
    "run/text/enum_names.zyl",
    "tokens/literals.zyl",
}

ENV = dict(os.environ, ZYL_ROOT=ROOT)
ENV.pop("ZYL_FIX", None)


def errors(name, cwd):
    p = subprocess.run([EXE, "check", "--no-fix", name], cwd=cwd, env=ENV, capture_output=True, text=True,
                       timeout=120)
    out = p.stdout + p.stderr
    return re.findall(r": error\[([^\]]*)\]: (.*)", out), out


def sweep(path):
    rel = os.path.relpath(path, CASES)
    if rel in FRAGMENTS:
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


def main():
    inputs = sorted(os.path.join(d, f) for d, _, fs in os.walk(CASES) for f in fs if f.endswith(".zyl"))
    words = sys.argv[2:]
    if words:
        inputs = [f for f in inputs if any(w in f for w in words)]
    found = 0
    with ThreadPoolExecutor(int(os.environ.get("ZYL_JOBS", "2"))) as pool:
        for r in pool.map(sweep, inputs):
            if r:
                found += 1
                print(r + "\n----", flush=True)
    print(f"sweep_fixes: {found} finding(s) in {len(inputs)} inputs")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
