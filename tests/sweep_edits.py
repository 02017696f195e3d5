#!/usr/bin/env python3
"""The edit sweep: real programs reworked as a user reworks them must still
have `zyl check` and `zyl build` agree.

Takes the programs under the folders given (bench/users and examples by
default, or tests/cases/run/...), runs each as it is, and writes copies with
one edit of EDITS each: a value bound through a closure called at once,
through an optional and back, through a tuple `match`, through a `ref` cell,
interpolated twice; a loop over a generic generator, labelled with a
`continue`, capturing its variable in a closure, with a `defer` of a generic
function; a function made failing with its calls given `else`; a function
renamed like a built-in, a standard module or a method; a local renamed so;
a function moved into a module of the program (named `util`, or like a
standard module). A finding is a copy that check and build judge apart, or
one that both accept and that runs to other output or status than the
program.

usage: sweep_edits.py ZYL_EXE [--seed S] [--mutants N] [--within DIR,...] [--keep DIR]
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

ROOT, EXE, opts, _, _ = command_line(__doc__, "sweep_edits", {"--seed": "1", "--mutants": "500",
                                     "--within": "bench/users,examples", "--keep": ""})
ENV = dict(os.environ, ZYL_FIX="0")

# Names a user gives that are also a built-in's, a standard module's or a method's.
CLASH = ["max", "min", "abs", "sort", "sum", "map", "filter", "len", "keys", "join", "split", "parse", "format",
         "hash", "time", "path", "fs", "io", "env", "log", "random", "json", "csv", "net", "math", "regex", "term",
         "text", "bigint", "kv", "http", "toml", "yaml", "proc", "mem", "push", "get", "contains", "to_str",
         "to_int", "range", "zip", "next", "count", "first", "last", "reversed", "sorted", "enumerate", "sleep",
         "now", "read", "write", "wait", "size", "input", "exit", "chr", "ord"]
EACH = "\n\nfn zz_each[T](xs List[T]) Seq[T]\n    for x in xs\n        yield x\n"
NOTHING = "\n\nfn zz_nothing[T](x T)\n    _ := x\n"


def run(argv, cwd, timeout=120):
    try:
        p = subprocess.run(argv, cwd=cwd, env=ENV, capture_output=True, text=True, errors="replace", timeout=timeout)
        return p.returncode, p.stdout, p.stderr
    except subprocess.TimeoutExpired:
        return "timeout", "", ""


def bindings(lines):
    """The one-line bindings `x := value` whose value is a whole expression."""
    out = []
    for k, line in enumerate(lines):
        m = re.match(r"^(\s+)(mut )?(\w+) := (.+)$", line)
        if not m or code_end(line) < len(line):
            continue
        val = m.group(4)
        if re.search(r"\belse\b|\bspawn\b|\byield\b|\?$|^\s*(if|match)\b|\bfn\b|\|", val) or \
                val.rstrip().endswith((",", "(", "[", "{")):
            continue
        nxt = lines[k + 1] if k + 1 < len(lines) else ""
        if nxt.strip() and len(nxt) - len(nxt.lstrip()) > len(m.group(1)):
            continue
        if val.count('"') % 2 or val.count("(") != val.count(")") or val.count("[") != val.count("]"):
            continue
        out.append((k, m))
    return out


def rename(text, old, new):
    """Every use of the name outside strings, fields and labels renamed."""
    out = []
    for line in text.split("\n"):
        parts = re.split(r'("(?:\\.|[^"\\])*")', line)
        for k in range(0, len(parts), 2):
            parts[k] = re.sub(r"(?<![\w.])" + re.escape(old) + r"\b(?!\s*:[^=])", new, parts[k])
        out.append("".join(parts))
    return "\n".join(out)


def edits(text, rng):
    """(description, text, module or None) for each edit of the program."""
    lines = text.split("\n")
    res = []
    found = bindings(lines)
    for k, m in rng.sample(found, min(len(found), 6)):
        ind, mut, name, val = m.group(1), m.group(2) or "", m.group(3), m.group(4)
        pre = f"{ind}{mut}{name} := "
        kinds = {
            "closure": [pre + f"(|| {val})()"],
            "optional": [pre + f"([{val}].get(0) else {val})"],
            "tuple_match": [pre + f"match ({val}, 0)", ind + "    (zz_v, _) => zz_v"],
            "if_value": [pre + f"if true then {val} else {val}"],
            "interpolated": [pre + val, ind + f'zz_t := "{{{name}}}"', ind + f'zz_u := "{{{name}}}" == "{{{name}}}"'],
            "ref_cell": [ind + f"zz_r := ref [{val}]", pre + "zz_r[0]"],
        }
        for kind, new in kinds.items():
            if rng.random() < 0.5:
                res.append((f"{kind}@{k + 1}", "\n".join(lines[:k] + new + lines[k + 1:]), None))
    loops = [k for k, l in enumerate(lines) if re.match(r"^\s+for (\w+) in (\w+(?:\.\w+)*)$", l) and code_end(l) == len(l)]
    for k in rng.sample(loops, min(len(loops), 3)):
        m = re.match(r"^(\s+)for (\w+) in (\w+(?:\.\w+)*)$", lines[k])
        ind, var, over = m.group(1), m.group(2), m.group(3)
        body = ind + "    "
        res.append((f"generic_generator@{k + 1}",
                    "\n".join(lines[:k] + [f"{ind}for {var} in zz_each({over})"] + lines[k + 1:]) + EACH, None))
        res.append((f"labelled@{k + 1}", "\n".join(lines[:k] + [f"{ind}zz_l: for {var} in {over}", body + "if false",
                                                                  body + "    continue zz_l"] + lines[k + 1:]), None))
        res.append((f"capture@{k + 1}", "\n".join(lines[:k + 1] + [body + f"zz_c := || {var}", body + "zz_d := zz_c()"] +
                                                  lines[k + 1:]), None))
        res.append((f"defer@{k + 1}",
                    "\n".join(lines[:k + 1] + [body + f"defer zz_nothing({var})"] + lines[k + 1:]) + NOTHING, None))
    funcs = re.findall(r"^fn ([a-z_]\w*)\(([^)]*)\) (\w[\w\[\], ]*)$", text, re.M)
    for name, _, ret in rng.sample(funcs, min(2, len(funcs))):
        if name == "main" or "!" in ret:
            continue
        t = re.sub(r"^fn " + name + r"\((.*)\) " + re.escape(ret) + "$", "fn " + name + r"(\1) " + ret + " ! ZzOops",
                   text, flags=re.M)
        out, i, pat = [], 0, re.compile(r"(?<![\w.])" + name + r"\(")
        while True:
            mm = pat.search(t, i)
            if not mm:
                out.append(t[i:])
                break
            if t[max(0, mm.start() - 3):mm.start()] == "fn ":
                out.append(t[i:mm.end()])
                i = mm.end()
                continue
            depth, j = 1, mm.end()
            while j < len(t) and depth:
                depth += {"(": 1, ")": -1}.get(t[j], 0)
                j += 1
            out.append(t[i:mm.start()] + "(" + t[mm.start():j] + " else unreachable())")
            i = j
        res.append((f"failing {name}", "".join(out) + "\n\nerror struct ZzOops\n    code int\n", None))
    tops = set(re.findall(r"^fn ([a-z_]\w*)\(", text, re.M)) | \
        set(re.findall(r"^(?:error )?(?:struct|enum|trait) (\w+)", text, re.M)) | set(re.findall(r"^([A-Z_]\w*) :=", text, re.M))
    for f in re.findall(r"^fn ([a-z_]\w*)\(", text, re.M):
        if f == "main":
            continue
        for new in rng.sample(CLASH, 3):
            if not re.search(r"\b" + new + r"\b", text):
                res.append((f"fn {f} renamed {new}", rename(text, f, new), None))
        m = re.search(r"^fn " + f + r"\(.*?(?=^\S|\Z)", text, re.M | re.S)
        if m and not set(re.findall(r"(?<![\w.])([A-Za-z_]\w*)", m.group(0))) & (tops - {f}):
            for mod in ["util", rng.choice(["text", "path", "math", "log", "time", "hash"])]:
                rest = re.sub(r"(?<![\w.])" + f + r"\(", mod + "." + f + "(", text[:m.start()] + text[m.end():])
                res.append((f"fn {f} moved into {mod}", "use " + mod + "\n" + rest, (mod, "pub " + m.group(0))))
    for v in sorted(set(re.findall(r"^\s+(?:mut )?([a-z_]\w*) := ", text, re.M))):
        for new in rng.sample(CLASH, 2):
            if not re.search(r"\b" + new + r"\b", text) and not re.search(r'"[^"\n]*\b' + v + r"\b", text):
                res.append((f"local {v} renamed {new}", rename(text, v, new), None))
    return res


def first_line(text):
    found = re.findall(r"(?:error|internal|trap)[^\n]*", text)
    return found[0] if found else text.strip()[:200]


def original(path):
    """The status and output of the program as it is, or None."""
    work = tempfile.mkdtemp(prefix="sweep_edits")
    try:
        if run([EXE, "build", path, "-o", os.path.join(work, "a.out")], os.path.dirname(path))[0] != 0:
            return None
        got = run([os.path.join(work, "a.out")], work, 20)
        return None if got[0] == "timeout" else got[:2]
    finally:
        shutil.rmtree(work, ignore_errors=True)


def sweep(job):
    path, desc, text, module, want = job
    work = tempfile.mkdtemp(prefix="sweep_edits")
    try:
        folder = os.path.dirname(path)
        for e in os.listdir(folder):
            if os.path.isdir(os.path.join(folder, e)):
                os.symlink(os.path.join(folder, e), os.path.join(work, e))
        with open(os.path.join(work, "p.zyl"), "w") as f:
            f.write(text)
        if module:
            if os.path.lexists(os.path.join(work, module[0])):
                return None, False
            os.makedirs(os.path.join(work, module[0]))
            with open(os.path.join(work, module[0], module[0] + ".zyl"), "w") as f:
                f.write(module[1])
        c, co, ce = run([EXE, "check", "--no-fix", "p.zyl"], work)
        b, bo, be = run([EXE, "build", "p.zyl", "-o", "a.out"], work, 300)
        if "timeout" in (c, b):
            return None, False
        found = None
        if (c == 0) != (b == 0) or c not in (0, 1, 2) or b not in (0, 1, 2):
            found = f"check {c}, build {b}: {first_line(co + ce + bo + be)}"
        elif c == 0 and want:
            r, ro, rerr = run(["./a.out"], work, 20)
            if r != "timeout" and (r, ro) != want:
                found = f"runs to status {r} where the program gives {want[0]}{', other output' if ro != want[1] else ''}"
        if found and opts["--keep"]:
            keep = os.path.join(opts["--keep"], os.path.basename(path)[:-4] + "_" + re.sub(r"\W+", "_", desc))
            shutil.rmtree(keep, ignore_errors=True)
            shutil.copytree(work, keep, symlinks=True)
        return (f"{os.path.relpath(path, ROOT)} [{desc}]: {found}" if found else None), c == 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    rng = random.Random(int(opts["--seed"]))
    files = []
    for d in opts["--within"].split(","):
        for top, _, names in os.walk(os.path.join(ROOT, d)):
            files += [os.path.join(top, n) for n in sorted(names) if n.endswith(".zyl")]
    # A program that reads its input or the clock prints other output each run.
    files = [f for f in sorted(files) if not re.search(r"\bio\.read|\btime\.now|\bnet\.|\benv\.args", open(f).read())]
    with ThreadPoolExecutor(int(os.environ.get("ZYL_JOBS", "4"))) as ex:
        wants = dict(zip(files, ex.map(original, files)))
        jobs = [(f, d, t, m, wants[f]) for f in files if wants[f] for d, t, m in edits(open(f).read(), rng)]
        rng.shuffle(jobs)
        jobs = jobs[:int(opts["--mutants"])]
        results = list(ex.map(sweep, jobs))
    findings = [r for r, _ in results if r]
    for r in findings:
        print(r)
    print(f"sweep_edits: {len(jobs)} edited programs, {sum(clean for _, clean in results)} check clean, "
          f"{len(findings)} finding(s)")
    sys.exit(1 if findings else 0)


main()
