#!/usr/bin/env python3
"""The standard-surface sweep: `zyl check` ok must mean the build works.

Writes one small program per row of the standard-function table
(compiler/stdfn/stdfns.def), per built-in method (docs/design/builtin-methods.txt
and the sized kinds), per method of the prelude's types and per public
function and method of the std modules, with arguments built from the
signature. Each program must either be refused by `zyl check --no-fix` or
check clean and build. A program that checks clean and then fails to build
(or a check that crashes) is a finding; the sweep prints each and fails
when there is one.

Each std function or method the check takes is called again with every
kind of argument it takes: each argument by its parameter's label, in the
reverse order; each bound to a local first and passed by name; an optional
parameter given `none` and a local of its optional type; and the result
handed to a function whose parameter is the result type the signature
gives. Each
such call must check (the check's typing of the call is the signature's)
and build; one the check refuses must be refused by the build without the
check as well (ZYL_BUILD_CHECK=0). A call of a module with no effects on
the world (PURE) runs, and every form prints what the plain call prints.
A record or enum of std/types.zyl (the checker's view of a module) must
have the fields or variants the module's own `pub` declaration gives.

usage: sweep_std.py ZYL_EXE [--keep DIR] [--only WORD]
Runs ZYL_JOBS programs at a time; needs ZYL_ROOT.
"""
import os
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

ROOT = os.environ.get("ZYL_ROOT") or sys.exit("sweep_std: ZYL_ROOT is not set")

SIZED = ["i8", "i16", "i32", "u8", "u16", "u32", "u64"]
# The sized kinds' methods as the checker lists them; `S` is the kind itself.
SIZED_METHODS = [
    ("checked_add", ["S"]), ("checked_sub", ["S"]), ("checked_mul", ["S"]), ("checked_div", ["S"]),
    ("checked_rem", ["S"]), ("checked_neg", []), ("wrapping_add", ["S"]), ("wrapping_sub", ["S"]),
    ("wrapping_mul", ["S"]), ("wrapping_neg", []), ("saturating_add", ["S"]), ("saturating_sub", ["S"]),
    ("saturating_mul", ["S"]), ("abs", []), ("to_int", []), ("to_float", []), ("to_hex", []), ("to_str", []),
    ("to_i8", []), ("to_i16", []), ("to_i32", []), ("to_u8", []), ("to_u16", []), ("to_u32", []),
    ("to_u64", []), ("to_f32", []),
]
F32_METHODS = ["abs", "floor", "ceil", "round", "sqrt", "to_int", "to_float"]

# A receiver for each built-in and prelude type, with what its type
# parameters stand for.
RECEIVERS = {
    "str": ('"ab"', {}), "int": ("7", {}), "float": ("2.5", {}), "char": ("'a'", {}),
    "bytes": ('"ab".to_bytes()', {}),
    "list": ("[3, 1, 2]", {"T": "int"}),
    "map": ('{"a": 1, "b": 2}', {"K": "str", "V": "int"}),
    "set": ("{1, 2}", {"T": "int"}),
    "Deque": ("Deque.from([1, 2, 3])", {"T": "int"}),
    "Seq": ("Seq.of([1, 2, 3])", {"T": "int"}),
    "Json": ('parse_json("[1, 2]") else return', {}),
}
MUT_RECEIVERS = {"list", "map", "set", "Deque", "Seq", "Json"}


def split_top(text, sep=","):
    """Splits at `sep` outside brackets and parentheses."""
    out, depth, cur = [], 0, ""
    for ch in text:
        if ch in "([{":
            depth += 1
        elif ch in ")]}":
            depth -= 1
        if ch == sep and depth == 0:
            out.append(cur.strip())
            cur = ""
        else:
            cur += ch
    if cur.strip():
        out.append(cur.strip())
    return out


class Gen:
    """Builds a value of a type written as text, or None when it can't."""

    def __init__(self, binds, module=None, structs=None):
        self.binds = binds
        self.module = module
        self.structs = structs or {}
        self.depth = 0

    def value(self, t):
        t = t.strip()
        self.depth += 1
        try:
            if self.depth > 6:
                return None
            return self._value(t)
        finally:
            self.depth -= 1

    def _value(self, t):
        if t in self.binds:
            return self.value(self.binds[t])
        if t.endswith("?"):
            return self.value(t[:-1])
        simple = {"int": "1", "i64": "1", "float": "1.5", "f64": "1.5", "str": '"a"', "bool": "true",
                  "char": "'a'", "bytes": '"a".to_bytes()', "Json": "Json.Num(1.0)"}
        if t in simple:
            return simple[t]
        if t in SIZED:
            return "1.to_" + t + "()"
        if t == "f32":
            return "1.5.to_f32()"
        m = re.fullmatch(r"(List|Set|Deque)\[(.*)\]", t)
        if m:
            v = self.value(m.group(2))
            if v is None:
                return None
            return {"List": "[" + v + "]", "Set": "{" + v + "}", "Deque": "Deque.from([" + v + "])"}[m.group(1)]
        m = re.fullmatch(r"Map\[(.*)\]", t)
        if m:
            kv = split_top(m.group(1))
            if len(kv) != 2:
                return None
            k, v = self.value(kv[0]), self.value(kv[1])
            return None if k is None or v is None else "{" + k + ": " + v + "}"
        if t.startswith("(") and t.endswith(")"):
            parts = [self.value(p) for p in split_top(t[1:-1])]
            return None if None in parts or len(parts) < 2 else "(" + ", ".join(parts) + ")"
        m = re.fullmatch(r"fn\((.*?)\)\s*(.*)", t)
        if m:
            params = split_top(m.group(1))
            ret = m.group(2).strip()
            body = "0" if not ret else self.value(ret)
            if body is None:
                return None
            names = ", ".join("p%d" % k for k in range(len(params)))
            return "|" + names + "| " + body
        if t in self.structs:
            return self.structs[t](self)
        if self.module and ("." + t) in self.structs:
            return self.structs["." + t](self)
        return None


def program(uses, lines):
    head = "".join("use " + u + "\n" for u in uses)
    return head + ("\n" if head else "") + "fn main()\n" + "".join("    " + l + "\n" for l in lines)


def call_lines(call, result, printed=True):
    """The statements that make the call and print its value."""
    result = (result or "").strip()
    fails = "!" in result
    value = result.split("!")[0].strip()
    if value in ("", "no value", "Never", "never"):
        return [call + (" else return" if fails else "")]
    line = "r := " + call + (" else return" if fails else "")
    return [line, "print(r)" if printed else "_ := r"]


def std_fn_rows():
    rows = []
    text = open(os.path.join(ROOT, "compiler/stdfn/stdfns.def")).read()
    for m in re.finditer(r'^STD_FN(?:_LATER)?\((.*)\)\s*$', text, re.M):
        cells = [a if a or not b else b for a, b in re.findall(r'"([^"]*)"|([A-Za-z0-9_]+)', m.group(1))]
        if len(cells) < 9 or cells[6] == "NOT_FN":
            continue
        rows.append(cells)
    return rows


def named_param(part):
    """A table row's parameter, "name type" or a type alone: (name, type)."""
    depth = 0
    for k, ch in enumerate(part):
        depth += ch in "[(" and 1 or ch in "])" and -1 or 0
        if ch == " " and depth == 0:
            return part[:k], part[k + 1:].strip()
    return "", part


def sweep_items():
    items = []
    # The standard-function table.
    for mod, name, params, result, _eff, _entry, typing, _low, optional, *_recorded in std_fn_rows():
        if not params and not result:
            continue
        g = Gen({"T": "int"})
        ps = [named_param(p) for p in ([] if params in ("none", "") else split_top(params))]
        keep = len(ps) - int(optional or 0)
        for count in sorted({len(ps), keep}):
            args = [g.value(t) for _n, t in ps[:count]]
            if None in args:
                items.append(("fn " + mod + "." + name, None))
                continue
            callee = mod + "." + name
            call = callee + "(" + ", ".join(args) + ")"
            # A row that names its parameters takes labels as its module's
            # source does; one that names none must be refused a label by
            # the build as well.
            given = [(n or "p%d" % k, t, v) for k, ((n, t), v) in enumerate(zip(ps, args))]
            more = forms(given, callee, "" if result == "no value" else result, mod, set(), []) if all(n for n, _t in ps) else \
                [("unnamed label", [], callee + "(" + ", ".join(n + ": " + v for n, _t, v in given) + ")" +
                  (" else return" if "!" in result else ""), None)] if given else []
            items.append(("fn %s.%s/%d" % (mod, name, count),
                          (["std." + mod], call, result, [], more, "std." + mod in PURE)))
    # The built-in methods.
    for line in open(os.path.join(ROOT, "docs/design/builtin-methods.txt")):
        if line.startswith("#") or ";" not in line:
            continue
        sig = line.split(";")[0].strip()
        m = re.fullmatch(r"(\w+)\.(\w+)\((.*?)\)\s*(.*)", sig)
        if not m:
            continue
        owner, name, params, rest = m.groups()
        if owner not in RECEIVERS:
            continue
        recv, binds = RECEIVERS[owner]
        mut = "[mut self]" in rest
        result = rest.replace("[mut self]", "").strip()
        g = Gen(dict(binds, U="int"))
        args = [g.value(p.split(" ", 1)[1] if " " in p else p) for p in split_top(params)]
        items.append(method_item(owner, name, recv, binds, args, result, mut, []))
    # The sized kinds.
    for kind in SIZED:
        for name, params in SIZED_METHODS:
            args = ["1.to_" + kind + "()" for _ in params]
            items.append(method_item(kind, name, "3.to_" + kind + "()", {}, args, "any", False, []))
    for name in F32_METHODS:
        items.append(method_item("f32", name, "2.5.to_f32()", {}, [], "any", False, []))
    # The prelude types' methods.
    prelude = open(os.path.join(ROOT, "compiler/load/prelude.zyl")).read()
    for m in re.finditer(r"^fn (\w+)\.(\w+)(?:\[[^\]]*\])?\((mut )?self(.*?)\)[ \t]*(.*)$", prelude, re.M):
        owner, name, mut, params, result = m.groups()
        if owner not in RECEIVERS:
            continue
        recv, binds = RECEIVERS[owner]
        g = Gen(dict(binds, U="int", A="int"))
        ps = split_top(params.lstrip(", "))
        args = [g.value(p.split(" ", 1)[1]) if " " in p else None for p in ps]
        items.append(method_item(owner, name, recv, binds, args, result, bool(mut), []))
    items.extend(std_module_items())
    return items


def method_item(owner, name, recv, binds, args, result, mut, uses):
    label = "method %s.%s" % (owner, name)
    if None in args:
        return (label, None)
    lines = []
    # A receiver that leaves on failure is bound first.
    bind = ("mut " if mut or owner in MUT_RECEIVERS else "") + "v := " + recv
    lines.append(bind)
    call = "v." + name + "(" + ", ".join(args) + ")"
    return (label, (uses, call, "any" if result == "any" else result, lines))


def std_module_items():
    items = []
    std = os.path.join(ROOT, "std")
    for dirpath, _dirs, files in sorted(os.walk(std)):
        for f in sorted(files):
            if not f.endswith(".zyl"):
                continue
            rel = os.path.relpath(os.path.join(dirpath, f), std)[:-4].split(os.sep)
            if len(rel) == 2 and rel[0] == rel[1]:
                rel = rel[:1]
            use = "std." + ".".join(rel)
            alias = rel[-1]
            items.extend(module_items(os.path.join(dirpath, f), use, alias))
    return items


# Modules whose calls touch nothing outside the program: their forms run.
PURE = {"std.bigint", "std.csv", "std.toml", "std.yaml", "std.regex", "std.types"}


def result_type(result, alias, own):
    """The value part of a signature's result as the program names it, or
    None when it names another module's type or a type parameter."""
    value = (result or "").split("!")[0].strip()
    if not value or "." in value or "[" in value.split("(")[0] and re.search(r"\b[A-Z]\b", value):
        return None
    if re.search(r"\b[A-Z]\b", value):
        return None
    return re.sub(r"\b[A-Z]\w*\b", lambda m: alias + "." + m.group(0) if m.group(0) in own else m.group(0), value)


def forms(params, callee, result, alias, own, pre):
    """The other calls of one function: (name, lines before, call) each.
    `params` holds (name, type, value) per parameter."""
    out = []
    fails = "!" in (result or "")
    tail = " else return" if fails else ""
    if params:
        labelled = ", ".join(n + ": " + v for n, _t, v in reversed(params))
        out.append(("labelled", pre, callee + "(" + labelled + ")", None))
        bound = ["a_%s := %s" % (n, v) for n, _t, v in params]
        out.append(("bound", pre + bound, callee + "(" + ", ".join("a_" + n for n, _t, _v in params) + ")", None))
    for k, (n, t, v) in enumerate(params):
        if not t.strip().endswith("?"):
            continue
        for name, lines, arg in (("none", [], "none"), ("optional local", ["o_%s: %s = %s" % (n, t.strip(), v)], "o_" + n)):
            args = [arg if j == k else pv for j, (_pn, _pt, pv) in enumerate(params)]
            out.append((name + " " + n, pre + lines, callee + "(" + ", ".join(args) + ")", None))
    typed = result_type(result, alias, own)
    if typed:
        call = callee + "(" + ", ".join(v for _n, _t, v in params) + ")"
        out.append(("typed " + typed, pre, call, typed))
    return [(name, lines, call + tail, typed) for name, lines, call, typed in out]


def module_items(path, use, alias):
    text = open(path).read()
    structs = {}
    # Structs whose fields are all public and of types a value can be built for.
    for m in re.finditer(r"^pub struct (\w+)\n((?:    .*\n)+)", text, re.M):
        name, body = m.groups()
        fields = re.findall(r"^    pub (\w+) ([^=\n]+?)(?: = .*)?$", body, re.M)
        all_lines = [l for l in body.splitlines() if l.strip() and not l.strip().startswith("#")]
        if not fields or len(fields) != len(all_lines):
            continue

        def make(g, name=name, fields=fields):
            vals = [g.value(t) for _f, t in fields]
            if None in vals:
                return None
            return alias + "." + name + "(" + ", ".join(f + ": " + v for (f, _t), v in zip(fields, vals)) + ")"

        structs[name] = make
    # Functions of the module that give a type's value from plain arguments.
    makers = {}
    fns = re.findall(r"^pub fn (?:(\w+)\.)?(\w+)(?:\[[^\]]*\])?\((.*?)\)[ \t]*(.*)$", text, re.M)
    for owner, name, params, result in fns:
        if owner or "[" in result:
            continue
        ok = result.split("!")[0].strip().rstrip("?")
        if ok and ok not in makers and re.fullmatch(r"[A-Z]\w*", ok):
            makers[ok] = (name, params, result)
    items = []
    for owner, name, params, result in fns:
        g = Gen({"T": "int", "U": "int", "K": "str", "V": "int"}, alias, structs)
        ps = split_top(params)
        recv = None
        if owner:
            if not ps or not ps[0].split(" ")[-1] == "self":
                continue
            ps = ps[1:]
            recv = receiver(g, owner, alias, structs, makers)
            if recv is None:
                items.append(("%s %s.%s" % (use, owner, name), None))
                continue
        args, params = [], []
        for p in ps:
            pieces = p.split(" ", 1)
            args.append(g.value(pieces[1]) if len(pieces) == 2 else None)
            if len(pieces) == 2 and args[-1] is not None:
                params.append((pieces[0].replace("mut ", "").strip(), pieces[1], args[-1]))
        label = "%s %s%s" % (use, owner + "." if owner else "", name)
        if None in args:
            items.append((label, None))
            continue
        if owner:
            lines = ["mut v := " + recv]
            callee = "v." + name
        else:
            lines = []
            callee = alias + "." + name
        call = callee + "(" + ", ".join(args) + ")"
        own = set(re.findall(r"^pub (?:error )?(?:struct|enum) (\w+)", text, re.M))
        more = forms(params, callee, result, alias, own, lines)
        items.append((label, ([use], call, result, lines, more, use in PURE)))
    return items


def receiver(g, owner, alias, structs, makers):
    if owner in structs:
        return structs[owner](g)
    if owner in makers:
        name, params, result = makers[owner]
        args = []
        for p in split_top(params):
            pieces = p.split(" ", 1)
            args.append(g.value(pieces[1]) if len(pieces) == 2 else None)
        if None in args:
            return None
        fails = "!" in result or result.strip().endswith("?")
        return alias + "." + name + "(" + ", ".join(args) + ")" + (" else return" if fails else "")
    return None


def declarations(text, pub):
    """The records and enums of a text: name -> its lines, without defaults."""
    out = {}
    for m in re.finditer(r"^%s(?:error )?(?:struct|enum) (\w+)[^\n]*\n((?:    .*\n|\n)*)" % ("pub " if pub else ""),
                         text, re.M):
        lines = [l.strip() for l in m.group(2).splitlines() if l.strip() and not l.strip().startswith("#")]
        out[m.group(1)] = [re.sub(r"\s*=.*$", "", re.sub(r"^pub ", "", l)) for l in lines]
    return out


def std_type_findings():
    """The records of std/types.zyl that differ from their module's."""
    std = os.path.join(ROOT, "std")
    seen = declarations(open(os.path.join(std, "types.zyl")).read(), False)
    rows = dict(re.findall(r'\{"(\w+)", "(\w+)"\}', open(os.path.join(ROOT, "compiler/load/tables.cpp")).read()))
    findings = []
    for name, lines in seen.items():
        mod = os.path.join(std, rows.get(name, "-"), rows.get(name, "-") + ".zyl")
        if not os.path.exists(mod):
            continue
        own = declarations(open(mod).read(), True).get(name)
        if own is not None and own != lines:
            findings.append(("record differs", rows[name] + "." + name, "types.zyl: " + ", ".join(lines),
                             "module: " + ", ".join(own)))
    return findings


def run(exe, args, cwd):
    try:
        p = subprocess.run([exe] + args, cwd=cwd, capture_output=True, text=True, timeout=120)
        return p.returncode, p.stdout + p.stderr
    except subprocess.TimeoutExpired:
        return -1, "timed out"


PRINT_REFUSED = "no text to print"


def one(exe, work, k, label, spec):
    uses, call, result, pre = spec[:4]
    d = os.path.join(work, "p%04d" % k)
    os.makedirs(d, exist_ok=True)
    verdict = None
    for printed in (True, False):
        if result == "any":
            body = pre + ["r := " + call, "print(r)" if printed else "_ := r"]
        else:
            body = pre + call_lines(call, result, printed)
        src = program(uses, body)
        open(os.path.join(d, "p.zyl"), "w").write(src)
        st, out = run(exe, ["check", "--no-fix", "p.zyl"], d)
        if st != 0:
            if "internal error" in out or st not in (1, 2):
                return ("check crashed", label, src, out)
            # Printing refused: the call itself must still agree.
            if printed and PRINT_REFUSED in out:
                continue
            return ("refused", label, src, out)
        st, out = run(exe, ["build", "p.zyl", "-o", "p.bin"], d)
        if st != 0:
            return ("build refused", label, src, out)
        if len(spec) > 4:
            return other_forms(exe, d, label, spec, printed, src)
        return ("built", label, src, "")
    return verdict or ("refused", label, "", "")


def ran(exe, d, name):
    """A built program's status, output and the first line of its errors:
    the lines after it trace the calls, at the caller's own line."""
    path = os.path.join(d, name)
    if not os.path.exists(path):
        return "-1\n"
    try:
        p = subprocess.run([path], cwd=d, capture_output=True, text=True, timeout=120)
    except subprocess.TimeoutExpired:
        return "-1\ntimed out"
    return "%d\n%s%s" % (p.returncode, p.stdout, (p.stderr.splitlines() or [""])[0])


def other_forms(exe, d, label, spec, printed, src):
    """The forms of a call the check took: each must check and build (or be
    refused by both), and print what the plain call printed."""
    uses, _call, result, _pre, more, pure = spec
    plain = ran(exe, d, "p.bin") if pure and printed else None
    for n, (name, lines, call, typed) in enumerate(more):
        bind = ["c := " + call, "r := same(c)"] if typed else ["r := " + call]
        value = (result or "").split("!")[0].strip().replace("no value", "")
        body = lines + (bind + ["print(r)" if printed else "_ := r"] if value else [call])
        form = program(uses, body)
        if typed:
            form += "\nfn same(x %s) %s\n    return x\n" % (typed, typed)
        f = os.path.join(d, "f%d.zyl" % n)
        open(f, "w").write(form)
        st, out = run(exe, ["check", "--no-fix", os.path.basename(f)], d)
        if "internal error" in out or st not in (0, 1, 2):
            return ("check crashed", label + " [" + name + "]", form, out)
        if st != 0:
            env = dict(os.environ, ZYL_BUILD_CHECK="0")
            p = subprocess.run([exe, "build", os.path.basename(f), "-o", "f.bin"], cwd=d, capture_output=True,
                               text=True, timeout=120, env=env)
            if p.returncode == 0:
                return ("build took a refused form", label + " [" + name + "]", form, out)
            return ("form refused", label + " [" + name + "]", form, out)
        st, out = run(exe, ["build", os.path.basename(f), "-o", "f.bin"], d)
        if st != 0:
            return ("build refused", label + " [" + name + "]", form, out)
        if plain is not None and value:
            got = ran(exe, d, "f.bin")
            if got != plain:
                return ("form printed otherwise", label + " [" + name + "]", form,
                        "plain call: " + plain + "\nthis form: " + got)
    return ("built", label, src, "")


def main():
    argv = sys.argv[1:]
    if not argv:
        sys.exit(__doc__)
    exe = os.path.abspath(argv[0])
    keep = argv[argv.index("--keep") + 1] if "--keep" in argv else None
    only = argv[argv.index("--only") + 1] if "--only" in argv else None
    items = sweep_items()
    if only:
        items = [it for it in items if only in it[0]]
    work = keep or tempfile.mkdtemp(prefix="zyl-sweep-")
    env_cache = os.path.join(work, "cache")
    os.environ.setdefault("ZYL_CACHE_DIR", env_cache)
    jobs = int(os.environ.get("ZYL_JOBS") or os.cpu_count() or 2)
    runnable = [(k, it) for k, it in enumerate(items) if it[1] is not None]
    unbuilt = [it[0] for it in items if it[1] is None]
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        results = list(pool.map(lambda kv: one(exe, work, kv[0], kv[1][0], kv[1][1]), runnable))
    counts = {}
    findings = std_type_findings()
    for r in results:
        counts[r[0]] = counts.get(r[0], 0) + 1
        if r[0] in ("build refused", "check crashed", "build took a refused form", "form printed otherwise"):
            findings.append(r)
    for kind, label, src, out in findings:
        print("--- %s: %s" % (label, kind))
        print("    " + src.replace("\n", "\n    ").rstrip())
        print("    => " + "\n       ".join(out.strip().splitlines()[:4]))
    print("sweep: %d programs: %s; %d items with no generated arguments" %
          (len(results), ", ".join("%d %s" % (v, k) for k, v in sorted(counts.items())), len(unbuilt)))
    if "--list-refused" in argv:
        for r in results:
            if r[0] in ("refused", "form refused"):
                print("refused: %s\n    %s" % (r[1], "\n    ".join(r[3].strip().splitlines()[:2])))
    if not keep:
        subprocess.run(["rm", "-rf", work])
    sys.exit(1 if findings else 0)


if __name__ == "__main__":
    main()
