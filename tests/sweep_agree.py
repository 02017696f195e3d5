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
  slips     the case programs with one slip a user makes (SLIPS: a field
            given a value of another type, a match arm left out, a value
            used after its move, a list changed while a loop reads it, a
            method or std call given one argument too few, too many or of
            another type, ...),
            --mutants N of them, seed --seed S; a slip that checks clean is
            also run when its case is a run case, and a trap is reported
            (`check ok, run traps`) so a static rule it shows can be judged;
            one kind keeps the meaning (`punned`: labelled values bound to
            locals named like their fields and given bare, in another
            order), and a clean one of a run case must print what the case
            does; --slips NAME,... takes only those kinds
  shapes    programs made of SHAPES the cases seldom hold (generic functions
            over traits with default methods, closures kept in structs,
            nested optionals and results, `any Trait` in maps, methods of a
            generic struct of a module reached by its alias, `match` on
            tuples of enums, `with` blocks, module constants of struct type,
            tasks giving structs, channels of enums), --mutants N of them,
            seed --seed S; every other one gets a slip; a clean one is run
            and a trap reported as for slips. Further shapes: generic
            methods of a generic struct, traits with associated functions,
            closures that make closures, recursion through enums of lists,
            `?` inside function literals and generators, bindings of match
            arms, labelled loops, `defer`, operator traits, sized integers in
            generic code, optional chaining, generic calls whose `none`
            or empty collection a later argument types, a `mut` method
            matching an enum with early leaves, tuples as map keys and set
            elements, channels of tuples read until closed with `select`,
            a Mutex of a struct filled by tasks, a module's enum
            matched outside it, enums in generic structs, recursion over
            `any` values, sized integers and floats formatted, generators
            read by `next`, nested `with` blocks in tasks, and modules
            using each other's types, methods whose function literals,
            local functions, generators and tasks name the receiver's
            fields and methods bare, a module's trait called with the value
            first through the module and an alias, failing methods of
            generic records and enum variants built in place and of the
            results of generic functions, a field and a method of one
            name, labelled `while` loops, `ref` records changed by local
            functions, generic enums of themselves in nested patterns, and
            supertraits with defaults over a bounded generic struct, and
            impls in the program for a module's struct, enum and generic
            struct kept as `any` values, records given back or passed as
            `any` of their trait, and constants computed from a module's
            computed constants; closures kept in maps and records and
            called later, generic enums holding closures, generators
            yielding records, `with` and `defer` in loops left by `break`
            and `continue`, optional chains through maps of lists, errors
            through closures given to generic functions and from a
            module's generic failing function, a module's trait whose
            defaults call each other, operator traits in bounded generics,
            parameters and locals named like built-ins, and one method
            name on several types; generic functions whose literals
            capture their parameters, failing literals bound to locals and
            given later, `Map[str, List[T?]]` over records, `any Trait` in
            fields, lists and tuples, guarded arms of payload enums with
            recursive and generic generators, channels and tasks of
            records and of enums holding them, modules building on each
            other's generic types, derived JSON of nested records and
            enums, constant tables, and interpolation of every kind of
            value; literals that give back literals, optional records in
            maps, record payloads under guards, `for mut` and `with` over
            nested collections, tuples from generic functions, errors
            through closures and tasks, distinct types, a module's
            collection constants, labelled loops over nested collections,
            method calls in interpolation, defaults of a trait implemented
            for a bounded generic struct, and values compared with
            optionals one and two `?` deeper; sized integers and floats
            beside literals in every operator, values and optionals of
            their type in one list in any order with `mut x := none` given
            where an optional is wanted, and generic code failing with
            texts of every form in an instance of `str`; tuples with an
            optional after or before tuples of the plain type in lists,
            maps and tuples, a module's defaults and generics through its
            name and an alias, nested `match` on enums of generic enums,
            and `for` over map items taken apart with closures kept in
            maps and format specs of every kind of value; a module's
            constants of every kind read in the program's constants, in
            holes of texts too, a module's trait with bounded generic
            functions implemented in the program, optionals of tuples and
            of functions, sized integers converted to one another, and
            tasks giving records, optionals of them and errors carrying
            them with `defer` in their loops; a module's trait whose
            defaults call each other, overridden in a second module and
            implemented in the program, closures giving back closures two
            and three deep, failing functions of optionals and tuples
            through `?` and a failing closure, `match` over tuples of
            enums with guards and nested payloads, generators read by `par
            for`, `with` over mutexes in list elements and fields of
            fields, every compound assignment on sized integers and f32,
            interpolation with random format specs in its holes over
            values of every kind, constants and enums across three
            modules, one name bound in sibling scopes, `defer` in loops
            left by `break`, `continue` and `return`, parameters with
            defaults given by label in any order, operators on pairs of
            numeric kinds (a mixed pair refused by both), errors of tasks
            passed on through `wait()?`, closures held by generic records
            and maps, and maps of lists of tuples of optionals in generic
            code; methods with bounded type parameters of their own given
            labels and defaults, trait defaults reached through bounded
            functions and a bounded generic record, closures given back by
            methods and kept in and swapped out of fields, optionals inside
            results through `?` and `else` with literals where an optional
            of a list or tuple is wanted, labelled and defaulted arguments
            of methods on fields and list elements, and `with` in a method
            of a record holding a mutex reached by tasks; a trait's
            associated function and defaults under a supertrait's,
            implemented by a plain and a generic record and reached through
            two layers of bounded generics, closures made in loops over
            ranges, lists, enumerations and map items kept in lists and
            lists of lists, methods giving results of optionals read through
            `?.`, `?` and `else` chains, `match` nested in arms with guards
            on the outer bindings, `with` bodies calling generic and bounded
            functions, `par for` over a map's keys and values, and
            interpolation of a value of every type; bounded generic functions
            called through closures given, given back and kept in lists,
            methods of generic enums with payloads (recursive, with a type
            parameter of their own, `mut self`), tuples of a generic enum
            and a plain one matched under guards, defaults and labels on
            methods of generic records, optional chains over maps of lists
            of records, `?` in closures, local functions and holes given to
            a generic failing function and generators handling failures,
            and nested `with` over two mutexes in tasks; channels and mutexes
            held by enum variants and by records holding them, given to tasks
            that match them, with `ref` cells changed by local functions kept
            in lists; a module's enum whose methods give back enums and whose
            error enum the program matches, beside a trait's default called
            through `any`, and tasks giving lists of records with local
            functions capturing loop variables and optionals in a mutex's
            map of lists; a module passing another's type on (its `pub use`
            refused), recursive enums kept in maps, closures given back by
            generic functions, tasks giving results of records, `with` over
            a mutex in a user record (and over the record, refused), and
            nested collections interpolated with format specs; --shapes NAME,...
            takes only those (`closure_generics` for shape_closure_generics)
With --within DIR,... (folders under tests/cases, such as run/traits, or
bench/users for the programs of users there), the mutants and slips start
only from the programs under them.
With --targets K, the first K programs of each corpus that check clean are
built for aarch64-linux and x86_64-windows too: a refusal of one target
only is a disagreement as well, and a shape that runs through on the host
is run under qemu-aarch64 (when it is installed) and must run through and
print the same.
Prints each distinct disagreement (grouped by its first error line, with
numbers and quoted names blurred) with up to three programs that show it, then the figures
per corpus; exits 1 when there is one.

usage: sweep_agree.py ZYL_EXE [--corpus NAME,...] [--mutants N] [--seed S] [--targets K] [--keep DIR] [--within DIR,...] [--slips NAME,...] [--shapes NAME,...]
Runs ZYL_JOBS programs at a time; needs ZYL_ROOT.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

import sweep_common
from sweep_common import command_line

ROOT, EXE, opts, _, _ = command_line(__doc__, "sweep_agree", {
    "--corpus": "cases,examples,std,docs,mutants,slips,shapes", "--mutants": "1500", "--seed": "1", "--targets": "0",
    "--keep": "", "--within": "", "--slips": "", "--shapes": ""})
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
    return sweep_common.doc_programs(ROOT, os.path.join(scratch, "progs", "docs"))


def user_programs():
    tree = os.path.join(scratch, "users")
    if not os.path.isdir(tree):
        shutil.copytree(os.path.join(ROOT, "bench", "users"), tree)
    return sorted(os.path.join(tree, n) for n in os.listdir(tree) if n.endswith(".zyl"))


def mutant_sources(cases):
    """The programs mutants and slips start from: the run, check and agree
    cases, or only those under the folders --within names."""
    within = [w.strip("/") for w in opts["--within"].split(",") if w]
    out = [p for p in cases if "/run/" in p or "/check/" in p or "/agree/" in p]
    if within:
        out = [p for p in out if any("/cases/%s/" % w in p for w in within)]
        out += user_programs() if "bench/users" in within else []
    return out or sys.exit("sweep_agree: no case under --within " + opts["--within"])


def mutant_programs(cases):
    import random
    mutate = fuzz_mutate()
    seed, count = int(opts["--seed"]), int(opts["--mutants"])
    sources = mutant_sources(cases)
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


# Slips: each takes the lines of a program and a random source and gives
# the lines with one slip written in, or None when the program has no
# place for it. They are what users write by mistake, not random tokens.
def indent_of(line):
    return len(line) - len(line.lstrip(" "))


def block_end(lines, i):
    """The index after the block that the line i opens (its deeper lines)."""
    j = i + 1
    while j < len(lines) and (not lines[j].strip() or indent_of(lines[j]) > indent_of(lines[i])):
        j += 1
    return j


def pick(rng, hits):
    return rng.choice(hits) if hits else None


LITERAL = r'"(?:\\.|[^"\\])*"|-?\d+\.\d+|-?\d+|true|false'
OTHER_TYPE = {"str": ["7", "true", "1.5"], "int": ['"7"', "1.5", "true"], "float": ["7", '"7"'],
              "bool": ["1", '"yes"']}


def literal_type(v):
    return "str" if v.startswith('"') else "float" if "." in v else "bool" if v in ("true", "false") else "int"


def slip_field_type(lines, rng):
    hits = [(i, m) for i, l in enumerate(lines) for m in re.finditer(r"\b[A-Z]\w*\((?:[^()]*?\b)?(\w+): (" + LITERAL + ")", l)]
    hit = pick(rng, hits)
    if not hit:
        return None
    i, m = hit
    v = m.group(2)
    lines[i] = lines[i][:m.start(2)] + rng.choice(OTHER_TYPE[literal_type(v)]) + lines[i][m.end(2):]
    return lines


def slip_drop_arm(lines, rng):
    hits = []
    for i, l in enumerate(lines):
        if re.match(r"\s*(.*\s)?match\b", l) and not l.rstrip().endswith(("=>", ",")):
            j, arms = i + 1, []
            while j < len(lines) and (not lines[j].strip() or indent_of(lines[j]) > indent_of(l)):
                if lines[j].strip() and indent_of(lines[j]) == indent_of(l) + 4 and "=>" in lines[j] \
                        and not lines[j].strip().startswith("_"):
                    arms.append(j)
                j += 1
            hits += arms if len(arms) > 1 else []
    i = pick(rng, hits)
    if i is None:
        return None
    del lines[i:block_end(lines, i)]
    return lines


def slip_use_after_move(lines, rng):
    hits = [(i, m.group(1)) for i, l in enumerate(lines) for m in re.finditer(r"\bmove (\w+)\b(?!\s+\w)", l)
            if not l.lstrip().startswith(("fn ", "pub fn"))]
    hit = pick(rng, hits)
    if not hit:
        return None
    i, name = hit
    lead = " " * indent_of(lines[i])
    lines.insert(i + 1, rng.choice([lines[i], lead + "print(%s)" % name, lead + "_k := %s" % name]))
    return lines


def slip_change_while_iterating(lines, rng):
    muts = set(re.findall(r"^\s*mut (\w+) := (?:[\[{]|List\[|Map\[|Set\[)", "\n".join(lines), re.M))
    hits = [(i, m) for i, l in enumerate(lines) for m in [re.match(r"(\s*)for (\w+)(?:, (\w+))? in (\w+)$", l)]
            if m and m.group(4) in muts]
    hit = pick(rng, hits)
    if not hit:
        return None
    i, m = hit
    lead, xs = m.group(1) + "    ", m.group(4)
    lines.insert(i + 1, lead + rng.choice(["%s.push(%s)" % (xs, m.group(3) or m.group(2)), "%s.clear()" % xs,
                                           "%s = []" % xs, "_p := %s.pop()" % xs,
                                           "%s.remove(%s)" % (xs, m.group(2))]))
    return lines


def slip_drop_trait_method(lines, rng):
    hits = []
    for i, l in enumerate(lines):
        if re.match(r"impl \w+(\[.*\])? for ", l):
            hits += [j for j in range(i + 1, block_end(lines, i)) if re.match(r"    fn ", lines[j])]
    i = pick(rng, hits)
    if i is None:
        return None
    del lines[i:block_end(lines, i)]
    return lines


def slip_generic_arity(lines, rng):
    hits = [(i, m) for i, l in enumerate(lines) for m in re.finditer(r"\b(List|Set|Map|Seq|Task|Chan|[A-Z]\w*)\[([^\[\]]+)\]", l)]
    hit = pick(rng, hits)
    if not hit:
        return None
    i, m = hit
    args = [a.strip() for a in m.group(2).split(",")]
    args = args[:-1] if len(args) > 1 and rng.random() < 0.5 else args + [rng.choice(["int", args[0]])]
    lines[i] = lines[i][:m.start(2)] + ", ".join(args) + lines[i][m.end(2):]
    return lines


def slip_closure_result(lines, rng):
    hits = [(i, m) for i, l in enumerate(lines) for m in re.finditer(r"\|(\w+)(?:, \w+)*\| ([^,()|]+)(?=[),]|$)", l)]
    hit = pick(rng, hits)
    if not hit:
        return None
    i, m = hit
    body = rng.choice(['"{%s}"' % m.group(1), "%s > 0" % m.group(1), "none", "1.5", "[%s]" % m.group(1)])
    lines[i] = lines[i][:m.start(2)] + body + lines[i][m.end(2):]
    return lines


def slip_const_overflow(lines, rng):
    hits = [(i, m) for i, l in enumerate(lines) for m in [re.match(r"^(pub )?([A-Z_][A-Z0-9_]*) := (-?\d+)$", l)] if m]
    if not hits:
        hits = [(i, m) for i, l in enumerate(lines) for m in [re.match(r"^(\s+)(?:mut )?(\w+) := (\d+)$", l)] if m]
    hit = pick(rng, hits)
    if not hit:
        return None
    i, m = hit
    big = rng.choice(["9223372036854775807 + %s" % m.group(3), "%s * 4611686018427387904" % (m.group(3) or "3"),
                      "-9223372036854775807 - 2", "(1 << 63)", "9223372036854775808", "%s - 9223372036854775807 - 9" % m.group(3)])
    lines[i] = lines[i][:m.start(3)] + big + lines[i][m.end(3):]
    return lines


def slip_unreachable(lines, rng):
    hits = [i for i, l in enumerate(lines) if re.match(r"\s+(return\b.*|break|continue)$", l)
            and (i + 1 >= len(lines) or indent_of(lines[i + 1]) < indent_of(l) or not lines[i + 1].strip())]
    i = pick(rng, hits)
    if i is None:
        return None
    lead = " " * indent_of(lines[i])
    lines.insert(i + 1, lead + rng.choice(['print("after")', "x_after := 1", lines[i].strip()]))
    return lines


def slip_shadow(lines, rng):
    hits = [(i, m) for i, l in enumerate(lines) for m in [re.match(r"(\s+)(mut )?(\w+) := (.+)$", l)] if m]
    hit = pick(rng, hits)
    if not hit:
        return None
    i, m = hit
    lead, name = m.group(1), m.group(3)
    end = block_end(lines, i - 1) if i else len(lines)
    later = [j for j in range(i + 1, end) if re.search(r"\b%s\b" % re.escape(name), lines[j])
             and indent_of(lines[j]) > len(lead)]
    choice = rng.random()
    if later and choice < 0.4:
        # An inner block binds the name again, so a change of it there
        # leaves the outer one as it was.
        j = rng.choice(later)
        lines.insert(j, " " * indent_of(lines[j]) + "%s := %s" % (name, m.group(4)))
    elif choice < 0.7:
        lines.insert(i + 1, lead + "%s := %s" % (name, rng.choice(['"%s"' % name, "0", "none", "[]"])))
    else:
        lines.insert(i + 1, lead + "%s = %s" % (name, m.group(4)))
    return lines


def slip_any(lines, rng):
    text = "\n".join(lines)
    traits = re.findall(r"^trait (\w+)", text, re.M)
    hits = [(i, m) for i, l in enumerate(lines) for m in re.finditer(r"\bany (\w+)", l)]
    hit = pick(rng, hits)
    if not hit:
        # A value given as `any` of a trait its type doesn't implement.
        hits = [(i, m) for i, l in enumerate(lines) for m in [re.match(r"(\s+)(\w+) := ([A-Z]\w*\(.*\))$", l)] if m]
        hit = pick(rng, hits)
        if not hit or not traits:
            return None
        i, m = hit
        lines.insert(i + 1, m.group(1) + "%s_any := %s as any %s" % (m.group(2), m.group(2), rng.choice(traits)))
        return lines
    i, m = hit
    new = rng.choice([t for t in traits if t != m.group(1)] + ["Ord", "Hash", "Eq", "Show", "ToJson", "Named"])
    lines[i] = lines[i][:m.start(1)] + new + lines[i][m.end(1):]
    return lines


def slip_result_type(lines, rng):
    hits = [(i, m) for i, l in enumerate(lines) for m in [re.match(r"(\s+)return (.+)$", l)] if m]
    hit = pick(rng, hits)
    if not hit:
        return None
    i, m = hit
    lines[i] = m.group(1) + "return " + rng.choice(['"%s"' % m.group(2).replace('"', "'"), "none", "0", "1.0",
                                                     "(%s, 1)" % m.group(2), "[%s]" % m.group(2)])
    return lines


def slip_drop_mut(lines, rng):
    hits = [(i, m) for i, l in enumerate(lines) for m in re.finditer(r"\bmut (?=\w)", l)]
    hit = pick(rng, hits)
    if not hit:
        return None
    i, m = hit
    lines[i] = lines[i][:m.start()] + lines[i][m.end():]
    return lines


def slip_drop_handling(lines, rng):
    hits = [(i, m) for i, l in enumerate(lines) for m in re.finditer(r"\)(\?| else [^\n]+$)", l)]
    hit = pick(rng, hits)
    if not hit:
        return None
    i, m = hit
    lines[i] = lines[i][:m.start() + 1] + lines[i][m.end():]
    return lines


def slip_arguments(lines, rng):
    hits = [(i, m) for i, l in enumerate(lines) for m in re.finditer(r"\b([a-z_]\w*)\(([^()]+), ([^()]+)\)", l)
            if m.group(1) not in ("print", "fn")]
    hit = pick(rng, hits)
    if not hit:
        return None
    i, m = hit
    args = rng.choice([m.group(2), "%s, %s" % (m.group(3), m.group(2)), "%s, %s, %s" % (m.group(2), m.group(3), m.group(3))])
    lines[i] = lines[i][:m.start(2)] + args + lines[i][m.end(3):]
    return lines


def slip_optional(lines, rng):
    hits = [(i, m) for i, l in enumerate(lines) for m in [re.match(r"(\s+\w+ := .*\)) else [^\s].*$", l)] if m]
    hit = pick(rng, hits)
    if not hit:
        return None
    i, m = hit
    lines[i] = m.group(1)
    return lines


def slip_punned(lines, rng):
    """Not a slip but the same literal written another way: some labelled
    values of a struct or variant literal bound first to locals named like
    their fields and given bare, the arguments in another order. A local
    named like a field fills that field, so a run case prints as before."""
    value = r"(?:%s|[a-z_]\w*)" % LITERAL
    hits = []
    for i, l in enumerate(lines):
        if "=>" in l or not re.match(r"\s+\S", l) or l.rstrip().endswith(("(", ",")):
            continue
        for m in re.finditer(r"\b[A-Z]\w*(?:\.[A-Z]\w*)?\(((?:[a-z_]\w*: %s, )+[a-z_]\w*: %s)\)" % (value, value), l):
            hits.append((i, m))
    hit = pick(rng, hits)
    if not hit:
        return None
    i, m = hit
    pairs = re.findall(r"([a-z_]\w*): (%s)(?:, |$)" % value, m.group(1))
    if not pairs or len({k for k, _ in pairs}) != len(pairs):
        return None
    bare = [k for k, v in pairs if rng.random() < 0.6 and v != k]
    if not bare:
        return None
    lead = " " * indent_of(lines[i])
    args = [k if k in bare else "%s: %s" % (k, v) for k, v in pairs]
    rng.shuffle(args)
    lines[i] = lines[i][:m.start(1)] + ", ".join(args) + lines[i][m.end(1):]
    for k, v in pairs:
        if k in bare:
            lines.insert(i, lead + "%s := %s" % (k, v))
    return lines


def slip_std_args(lines, rng):
    """A method or standard module call of one or two arguments given one of
    another type, one too few or one too many."""
    hits = [(i, m) for i, l in enumerate(lines) if not l.lstrip().startswith("#")
            for m in re.finditer(r"\.([a-z_]\w*)\(([^()\[\]{}]+)\)", l) if '"' not in m.group(2) or m.group(2).count('"') == 2]
    hit = pick(rng, hits)
    if not hit:
        return None
    i, m = hit
    args = [a.strip() for a in m.group(2).split(",")]
    k = rng.randrange(len(args))
    way = rng.choice(["type", "fewer", "more"])
    if way == "type":
        args[k] = rng.choice(OTHER_TYPE[literal_type(args[k])] if re.fullmatch(LITERAL, args[k]) else ['"7"', "7", "[1.5]", "none"])
    elif way == "fewer":
        del args[k]
    else:
        args.insert(k, rng.choice(["1", '"x"', args[k]]))
    lines[i] = lines[i][:m.start(2)] + ", ".join(args) + lines[i][m.end(2):]
    return lines


SLIPS = {"field_type": slip_field_type, "drop_arm": slip_drop_arm, "use_after_move": slip_use_after_move,
         "change_while_iterating": slip_change_while_iterating, "drop_trait_method": slip_drop_trait_method,
         "generic_arity": slip_generic_arity, "closure_result": slip_closure_result,
         "const_overflow": slip_const_overflow, "unreachable": slip_unreachable, "shadow": slip_shadow,
         "any": slip_any, "result_type": slip_result_type, "drop_mut": slip_drop_mut,
         "drop_handling": slip_drop_handling, "arguments": slip_arguments, "optional": slip_optional,
         "punned": slip_punned, "std_args": slip_std_args}
# Slips that keep what the program means: a clean one prints what its case does.
SAME_MEANING = {"punned"}


def slip_programs(cases):
    import random
    seed, count = int(opts["--seed"]), int(opts["--mutants"])
    sources = mutant_sources(cases)
    out, names = [], sorted(n for n in SLIPS if not opts["--slips"] or n in opts["--slips"].split(","))
    if not names:
        sys.exit("sweep_agree: no slip `%s` (%s)" % (opts["--slips"], ", ".join(sorted(SLIPS))))
    for index in range(count):
        rng = random.Random(seed * 1000033 + index)
        name = names[index % len(names)]
        for _ in range(20):
            src = rng.choice(sources)
            with open(src, encoding="utf-8", errors="replace") as f:
                lines = f.read().split("\n")
            slipped = SLIPS[name](list(lines), rng)
            if slipped is not None:
                break
        if slipped is None:
            continue
        path = os.path.join(os.path.dirname(src), "zz_slip_%d_%s.zyl" % (index, name))
        out.append(write(path, "\n".join(slipped)))
        SLIP_SOURCE[path] = src
        SLIP_KIND[path] = name
        note_slip(path, name, lines, slipped)
    return out


SLIP_SOURCE = {}
SLIP_KIND = {}
# The lines a constant's slip changed, by program: a big value that fits
# and overflows only later, in arithmetic at run time, is no static rule's
# to see.
OVERFLOW_LINES = {}


def note_slip(path, name, before, after):
    if name == "const_overflow":
        OVERFLOW_LINES[path] = {i + 1 for i, l in enumerate(after) if i >= len(before) or before[i] != l}



# Shapes: each takes a random source and a tag (a suffix that keeps its
# names apart from the other shapes of the program) and gives the lines of
# its declarations and of its part of `main`. Values and types vary with
# the source, so that one shape meets the builder in several forms.
SCALARS = [("int", lambda r: str(r.randint(-9, 99))), ("str", lambda r: '"w%d"' % r.randint(0, 9)),
           ("float", lambda r: "%d.5" % r.randint(0, 9)), ("bool", lambda r: r.choice(["true", "false"]))]


def shape_trait_defaults(rng, k):
    ty, val = rng.choice(SCALARS)
    decls = ["trait Tr%s" % k, "    fn value(self) %s" % ty, "    fn label(self) str", '        "v={self.value()}"', "",
             "struct A%s" % k, "    v %s" % ty, "", "struct B%s" % k, "    w List[%s]" % ty, "",
             "impl Tr%s for A%s" % (k, k), "    fn value(self) %s" % ty, "        self.v", "",
             "impl Tr%s for B%s" % (k, k), "    fn value(self) %s" % ty, "        self.w[0]",
             "    fn label(self) str", '        "b{self.w.len()}"', ""]
    decls += ["fn show%s[T Tr%s](xs List[T]) str" % (k, k), '    [x.label() for x in xs].join(",")', "",
              "fn first%s[T Tr%s](x T, y T) %s" % (k, k, ty), "    x.value()", ""]
    body = ["    print(show%s([A%s(v: %s), A%s(v: %s)]))" % (k, k, val(rng), k, val(rng)),
            "    print(show%s([B%s(w: [%s, %s])]))" % (k, k, val(rng), val(rng)),
            "    print(first%s(B%s(w: [%s]), B%s(w: [%s])))" % (k, k, val(rng), k, val(rng))]
    return decls, body


def shape_closure_struct(rng, k):
    n = rng.randint(1, 9)
    op = rng.choice(["+", "*", "-"])
    decls = ["struct Step%s" % k, "    name str", "    run fn(int) int", "",
             "struct Chain%s" % k, "    steps List[Step%s]" % k, "    seed int", "",
             "fn Chain%s.go(self) int" % k, "    mut v := self.seed", "    for s in self.steps", "        v = (s.run)(v)", "    v", "",
             "fn maker%s(n int) fn(int) int" % k, "    |x| x %s n" % op, ""]
    body = ["    cap%s := %d" % (k, n),
            '    c%s := Chain%s(steps: [Step%s(name: "a", run: maker%s(%d)), Step%s(name: "b", run: |x| x + cap%s)], seed: %d)'
            % (k, k, k, k, rng.randint(1, 5), k, k, rng.randint(0, 9)),
            "    print(c%s.go())" % k, "    f%s := c%s.steps[%d].run" % (k, k, rng.randint(0, 1)), "    print(f%s(2))" % k]
    return decls, body


def shape_nested_optional(rng, k):
    decls = ["error struct Bad%s" % k, "    why str", "",
             "fn parse%s(s str) int ! Bad%s" % (k, k), "    s.to_int() else return Bad%s(why: s)" % k, "",
             "fn maybe%s(s str) int? ! Bad%s" % (k, k), "    n := parse%s(s)?" % k, "    if n %% %d == 0" % rng.randint(2, 3),
             "        return none", "    n", "",
             "fn look%s(m Map[str, int?], key str) str" % k, '    inner := m.get(key) else return "absent"',
             '    v := inner else return "none"', '    "v{v}"', ""]
    words = ['"%s"' % rng.choice(["1", "2", "3", "4", "x", "-6"]) for _ in range(3)]
    body = ["    mut m%s := Map[str, int?]()" % k, '    m%s["a"] = %d' % (k, rng.randint(0, 9)), '    m%s["b"] = none' % k,
            '    print(look%s(m%s, "%s"))' % (k, k, rng.choice(["a", "b", "c"]))]
    body += ["    print(maybe%s(%s) else none)" % (k, w) for w in words[1:]]
    body += ["    r%s := maybe%s(%s) else e" % (k, k, words[0]), "        print(e.why)", "        return", "    print(r%s)" % k]
    return decls, body


def shape_any_map(rng, k):
    decls = ["trait Say%s" % k, "    fn say(self) str", "",
             "struct Dog%s" % k, "    name str", "", "struct Cat%s" % k, "    lives int", "",
             "impl Say%s for Dog%s" % (k, k), "    fn say(self) str", '        "{self.name} woofs"', "",
             "impl Say%s for Cat%s" % (k, k), "    fn say(self) str", '        "{self.lives} lives"', ""]
    body = ["    mut zoo%s := Map[str, any Say%s]()" % (k, k), '    zoo%s["d"] = Dog%s(name: "rex")' % (k, k),
            '    zoo%s["c"] = Cat%s(lives: %d)' % (k, k, rng.randint(1, 9)),
            "    for key, v in zoo%s" % k, '        print("{key}: {v.say()}")',
            '    if zoo%s.contains("c")' % k, '        print(zoo%s["c"].say())' % k,
            "    print([v.say() for v in zoo%s.values()])" % k]
    return decls, body


def shape_alias_generic(rng, k):
    ty, val = rng.choice(SCALARS[:3])
    alias = rng.choice(["bx", "boxes"])
    decls = ["use boxes%s as %s" % (k, alias)] if alias == "bx" else ["use boxes%s" % k]
    mod = alias if alias == "bx" else "boxes%s" % k
    body = ["    mut b%s := %s.Box[%s](items: [])" % (k, mod, ty), "    b%s.add(%s)" % (k, val(rng)),
            "    b%s.add(%s)" % (k, val(rng)), "    print(b%s.size())" % k, "    print(b%s.first() else %s)" % (k, val(rng)),
            "    p%s := %s.Pair[%s, int](a: %s, b: %d)" % (k, mod, ty, val(rng), rng.randint(0, 9)),
            "    print(p%s.swap().a)" % k, "    print(%s.make_box(%s).size())" % (mod, val(rng))]
    module = ["pub struct Box[T]", "    pub items List[T]", "", "pub fn Box.add(mut self, x T)", "    self.items.push(x)", "",
              "pub fn Box.size(self) int", "    self.items.len()", "", "pub fn Box.first(self) T?", "    self.items.get(0)", "",
              "pub struct Pair[A, B]", "    pub a A", "    pub b B", "",
              "pub fn Pair.swap(self) Pair[B, A]", "    Pair[B, A](a: self.b, b: self.a)", "",
              "pub fn make_box[T](x T) Box[T]", "    Box[T](items: [x])", ""]
    return decls, body, ("boxes%s" % k, module)


def shape_tuple_match(rng, k):
    decls = ["enum Li%s" % k, "    Red", "    Amber", "    Green", "",
             "enum Act%s" % k, "    Stop", "    Go(speed int)", "",
             "fn next%s(a Li%s, b Act%s) str" % (k, k, k), "    match (a, b)",
             '        (Li%s.Red, Act%s.Stop) => "wait"' % (k, k),
             '        (Li%s.Red, Act%s.Go(s)) => "run {s}"' % (k, k),
             '        (Li%s.Green, Act%s.Go(s)) if s > %d => "fast"' % (k, k, rng.randint(10, 60)),
             '        (Li%s.Green, _) => "fine"' % k, '        (_, _) => "careful"', ""]
    body = []
    for _ in range(3):
        li = rng.choice(["Red", "Amber", "Green"])
        act = rng.choice(["Act%s.Stop" % k, "Act%s.Go(%d)" % (k, rng.randint(0, 90))])
        body.append("    print(next%s(Li%s.%s, %s))" % (k, k, li, act))
    return decls, body


def shape_with(rng, k):
    n = rng.randint(2, 5)
    decls = ["fn bump%s(m Mutex[int], i int) int" % k, "    with m as mut v", "        v += i", "    i", ""]
    body = ["    mx%s := Mutex[int](%d)" % (k, rng.randint(0, 9)), "    mut g%s := TaskGroup[int]()" % k,
            "    for i in 0..%d" % n, "        g%s.add(spawn bump%s(mx%s, i))" % (k, k, k),
            "    print((g%s.wait_all() else []).sum())" % k, "    with mx%s as mut v%s" % (k, k), "        v%s *= 2" % k,
            "    print(mx%s.get())" % k]
    return decls, body


def shape_const_struct(rng, k):
    decls = ["struct Conf%s" % k, "    name str", "    size int", "    tags List[str]", "",
             'DEF%s := Conf%s(name: "base", size: %d, tags: ["a", "b"])' % (k, k, rng.randint(0, 99)),
             "SIZES%s := [%d, %d]" % (k, rng.randint(0, 9), rng.randint(0, 9)),
             'PAIR%s := (%d, "p")' % (k, rng.randint(0, 9)), ""]
    body = ["    print(DEF%s.name)" % k, "    print(DEF%s.size + SIZES%s.sum())" % (k, k), "    c%s := DEF%s" % (k, k),
            "    print(c%s.tags)" % k, "    print(PAIR%s.1)" % k]
    return decls, body


def shape_task_struct(rng, k):
    decls = ["struct Stat%s" % k, "    n int", "    total int", "",
             "fn count%s(xs List[int]) Stat%s" % (k, k), "    Stat%s(n: xs.len(), total: xs.sum())" % k, ""]
    body = ["    t%s := spawn count%s([%d, %d])" % (k, k, rng.randint(0, 9), rng.randint(0, 9)),
            "    s%s := t%s.wait() else Stat%s(n: 0, total: 0)" % (k, k, k), '    print("{s%s.n} {s%s.total}")' % (k, k),
            "    mut g%s := TaskGroup[Stat%s]()" % (k, k), "    for j in 1..=%d" % rng.randint(1, 4),
            "        g%s.add(spawn count%s([j, j]))" % (k, k),
            "    print([r.total for r in (g%s.wait_all() else [])])" % k]
    return decls, body


def shape_chan_enum(rng, k):
    decls = ["enum Msg%s" % k, "    Add(n int)", "    Say(text str)", "    Quit", "",
             "fn prod%s(c Channel[Msg%s])" % (k, k)]
    for _ in range(rng.randint(1, 3)):
        decls.append("    c.send(%s)" % rng.choice(["Msg%s.Add(%d)" % (k, rng.randint(0, 9)), 'Msg%s.Say("hi")' % k]))
    decls += ["    c.send(Msg%s.Quit)" % k, ""]
    body = ["    ch%s := Channel[Msg%s](%d)" % (k, k, rng.randint(1, 4)), "    pt%s := spawn prod%s(ch%s)" % (k, k, k),
            "    mut sum%s := 0" % k, "    while true", "        m := ch%s.recv() else break" % k, "        match m",
            "            Msg%s.Add(n) => sum%s += n" % (k, k), "            Msg%s.Say(w) => print(w)" % k,
            "            Msg%s.Quit => break" % k, "    print(sum%s)" % k, "    pt%s.wait() else return" % k]
    return decls, body


def shape_generic_method(rng, k):
    ty, val = rng.choice(SCALARS)
    decls = ["struct St%s[T]" % k, "    items List[T]", "",
             "fn St%s.push(mut self, x T)" % k, "    self.items.push(x)", "",
             "fn St%s.map[U](self, f fn(T) U) St%s[U]" % (k, k), "    St%s(items: [f(x) for x in self.items])" % k, "",
             "fn St%s.fold[A](self, init A, f fn(A, T) A) A" % k, "    mut acc := init", "    for x in self.items",
             "        acc = f(acc, x)", "    acc", ""]
    body = ["    mut s%s := St%s[%s](items: [])" % (k, k, ty)]
    body += ["    s%s.push(%s)" % (k, val(rng)) for _ in range(rng.randint(1, 3))]
    body += ['    print(s%s.map(|x| "<{x}>").items)' % k, "    print(s%s.fold(0, |a, x| a + 1))" % k,
             "    print(s%s.map(|x| [x]).fold(0, |a, xs| a + xs.len()))" % k]
    return decls, body


def shape_assoc_trait(rng, k):
    n = rng.randint(0, 9)
    decls = ["trait Mk%s" % k, "    fn zero() Self", "    fn size(self) int", "",
             "struct Cnt%s" % k, "    n int", "", "impl Mk%s for Cnt%s" % (k, k), "    fn zero() Cnt%s" % k,
             "        Cnt%s(n: %d)" % (k, n), "    fn size(self) int", "        self.n", "",
             "fn sum_sizes%s[T Mk%s](xs List[T]) int" % (k, k), "    mut t := T.zero().size()", "    for x in xs",
             "        t += x.size()", "    t", ""]
    body = ["    print(sum_sizes%s([Cnt%s(n: %d), Cnt%s.zero()]))" % (k, k, rng.randint(0, 9), k),
            "    print(Cnt%s.zero().size())" % k]
    return decls, body


def shape_closure_closure(rng, k):
    op = rng.choice(["+", "*", "-"])
    decls = ["fn adder%s(n int) fn(int) int" % k, "    |a| a %s n" % op, "",
             "fn twice%s(f fn(int) int) fn(int) int" % k, "    |x| f(f(x))", ""]
    body = ["    a%s := adder%s(%d)" % (k, k, rng.randint(1, 9)), "    print(twice%s(a%s)(%d))" % (k, k, rng.randint(0, 9)),
            "    fs%s := [adder%s(1), twice%s(adder%s(2)), |x| x]" % (k, k, k, k),
            "    print([f(%d) for f in fs%s])" % (rng.randint(0, 9), k),
            "    mk%s := |m int| twice%s(adder%s(m))" % (k, k, k), "    print(mk%s(%d)(1))" % (k, rng.randint(0, 5))]
    return decls, body


def shape_enum_lists(rng, k):
    decls = ["enum Node%s" % k, "    Leaf(v int)", "    Branch(kids List[Node%s])" % k, "",
             "fn total%s(n Node%s) int" % (k, k), "    match n", "        Node%s.Leaf(v) => v" % k,
             "        Node%s.Branch(kids) => [total%s(c) for c in kids].sum()" % (k, k), "",
             "fn leaves%s(n Node%s) List[int]" % (k, k), "    match n", "        Node%s.Leaf(v) => [v]" % k,
             "        Node%s.Branch(kids) =>" % k, "            mut out := List[int]()", "            for c in kids",
             "                out.extend(leaves%s(c))" % k, "            out", ""]
    leaf = lambda: "Node%s.Leaf(%d)" % (k, rng.randint(0, 9))
    tree = "Node%s.Branch([%s, Node%s.Branch([%s, %s]), Node%s.Branch([])])" % (k, leaf(), k, leaf(), leaf(), k)
    body = ["    t%s := %s" % (k, tree), "    print(total%s(t%s))" % (k, k), "    print(leaves%s(t%s))" % (k, k)]
    return decls, body


def shape_try_lambda(rng, k):
    words = ['"%s"' % rng.choice(["1", "2", "x", "-4", "7"]) for _ in range(3)]
    decls = ["error struct NotNum%s" % k, "    text str", "",
             "fn num%s(s str) int ! NotNum%s" % (k, k), "    s.to_int() else return NotNum%s(text: s)" % k, "",
             "fn nums%s(xs List[str]) Seq[int]" % k, "    for x in xs", "        n := x.to_int() else continue",
             "        yield n", "",
             "fn sum%s(xs List[str]) int ! NotNum%s" % (k, k), "    f := |s str| num%s(s)" % k, "    mut t := 0",
             "    for x in xs", "        t += f(x)?", "    t", "",
             "fn first%s(xs List[str]) int?" % k, "    for n in nums%s(xs)" % k, "        return n", "    none", "",
             "fn twice%s(xs List[str]) int?" % k, "    n := first%s(xs)?" % k, "    n * 2", ""]
    body = ["    print(sum%s([%s]) else -1)" % (k, ", ".join(words)), "    print([n for n in nums%s([%s])])" % (k, ", ".join(words)),
            "    print(twice%s([%s]) else -1)" % (k, words[rng.randint(0, 2)])]
    return decls, body


def shape_match_arms(rng, k):
    clash = rng.random() < 0.3
    decls = ["enum Ev%s" % k, "    Key(c str)", "    Move(x int, y int)", "    Quit", "",
             "fn show%s(e Ev%s) str" % (k, k), "    base := %d" % rng.randint(0, 9), "    match e",
             '        Ev%s.Key(c) => "key {c} {base}"' % k,
             '        Ev%s.Move(x, y) if x > y => "right {x}"' % k,
             "        Ev%s.Move(%s, _) =>" % (k, "base" if clash else "x"),
             "            moved := %s + 1" % ("base" if clash else "x"), '            "move {moved}"',
             '        Ev%s.Quit => "quit {base}"' % k, ""]
    evs = ['Ev%s.Key("a")' % k, "Ev%s.Move(x: %d, y: %d)" % (k, rng.randint(0, 9), rng.randint(0, 9)), "Ev%s.Quit" % k]
    body = ["    for e in [%s]" % ", ".join(rng.sample(evs, len(evs))), "        print(show%s(e))" % k]
    return decls, body


def shape_labelled(rng, k):
    want = rng.randint(0, 9)
    decls = ["fn find%s(g List[List[int]], want int) (int, int)?" % k, "    mut at := none", "    outer: for i in 0..g.len()",
             "        for j in 0..g[i].len()", "            if g[i][j] == want", "                at = (i, j)",
             "                break outer", "            if g[i][j] < 0", "                continue outer", "    at", ""]
    rows = ["[%s]" % ", ".join(str(rng.randint(-2, 9)) for _ in range(3)) for _ in range(3)]
    body = ["    print(find%s([%s], %d))" % (k, ", ".join(rows), want)]
    return decls, body


def shape_defer(rng, k):
    n = rng.randint(0, 5)
    decls = ["fn work%s(n int) int" % k, '    defer print("leave {n}")', "    if n > 2", '        defer print("big")',
             "        return n * 2", "    n", ""]
    body = ["    print(work%s(%d))" % (k, n), "    for i in 0..%d" % rng.randint(1, 3), '        defer print("iter {i}")',
            '        print("body {i}")']
    return decls, body


def shape_operators(rng, k):
    decls = ["struct M%s" % k, "    c int", "", "impl Add for M%s" % k, "    fn add(self, o M%s) M%s" % (k, k),
             "        M%s(c: self.c + o.c)" % k, "", "impl Sub for M%s" % k, "    fn sub(self, o M%s) M%s" % (k, k),
             "        M%s(c: self.c - o.c)" % k, "", "impl Neg for M%s" % k, "    fn neg(self) M%s" % k,
             "        M%s(c: -self.c)" % k, "",
             "fn total%s[T Add](xs List[T], z T) T" % k, "    mut t := z", "    for x in xs", "        t = t + x", "    t", ""]
    a, b = rng.randint(0, 99), rng.randint(0, 99)
    body = ["    a%s := M%s(c: %d)" % (k, k, a), "    b%s := M%s(c: %d)" % (k, k, b),
            "    print((a%s + b%s - a%s).c)" % (k, k, k), "    print((-a%s).c)" % k,
            "    print(total%s([a%s, b%s], M%s(c: 0)).c)" % (k, k, k, k), "    print(total%s([1.5, 2.0], 0.0))" % k]
    return decls, body


def shape_sized_generic(rng, k):
    kind, lo, hi = rng.choice([("i8", -128, 127), ("u8", 0, 255), ("i16", -32768, 32767), ("u16", 0, 65535),
                               ("i32", -1000000, 1000000), ("u32", 0, 4000000000)])
    vals = [rng.randint(lo, hi) for _ in range(3)]
    lit = lambda v: "(%d).to_%s()" % (v, kind) if v < 0 else "%d.to_%s()" % (v, kind)
    decls = ["fn widen%s[T](xs List[T], f fn(T) int) int" % k, "    mut s := 0", "    for x in xs", "        s += f(x)", "    s", "",
             "fn biggest%s[T Ord](xs List[T]) T" % k, "    mut b := xs[0]", "    for x in xs", "        if x > b",
             "            b = x", "    b", ""]
    body = ["    xs%s := [%s]" % (k, ", ".join(lit(v) for v in vals)), "    print(widen%s(xs%s, |x| x.to_int()))" % (k, k),
            "    print(biggest%s(xs%s))" % (k, k), "    print(xs%s[0].to_int().to_%s())" % (k, kind)]
    return decls, body


def shape_optional_chain(rng, k):
    decls = ["struct Ad%s" % k, "    city str", "    zip str?", "", "struct Us%s" % k, "    name str", "    addr Ad%s?" % k, "",
             "fn city%s(u Us%s) str" % (k, k), '    u.addr?.city else "nowhere"', "",
             "fn zip%s(u Us%s) str?" % (k, k), "    a := u.addr?", "    a.zip", ""]
    def user():
        r = rng.random()
        if r < 0.3:
            return 'Us%s(name: "n", addr: none)' % k
        z = '"%05d"' % rng.randint(0, 99999) if r < 0.7 else "none"
        return 'Us%s(name: "n", addr: Ad%s(city: "c%d", zip: %s))' % (k, k, rng.randint(0, 9), z)
    body = []
    for j in range(2):
        body += ["    u%s_%d := %s" % (k, j, user()), "    print(city%s(u%s_%d))" % (k, k, j),
                 '    print(zip%s(u%s_%d) else "-")' % (k, k, j)]
    return decls, body


def shape_later_binding(rng, k):
    # A generic call or literal whose `none` or empty collection a later
    # argument, field or the result types: a wrong one is the check's to
    # refuse, as the build does.
    ty, val = rng.choice(SCALARS)
    decls = ["fn pair%s[T](a T?, b T) List[T?]" % k, "    [a, b]", "",
             "fn keep%s[T](xs List[T], x T) List[T]" % k, "    mut ys := xs", "    ys.push(x)", "    ys", "",
             "fn both%s[T](p (List[T], T)) int" % k, "    p.0.len() + 1", "",
             "struct Bx%s[T]" % k, "    a T?", "    b T", ""]
    body = ["    print(pair%s(none, %s))" % (k, val(rng)), "    print(keep%s([], %s))" % (k, val(rng)),
            "    print(both%s(([], %s)))" % (k, val(rng)), "    bx%s := Bx%s(a: none, b: %s)" % (k, k, val(rng)),
            "    print(bx%s.a else bx%s.b)" % (k, k)]
    if rng.random() < 0.3:
        # The same with the parameter's `?` gone: T is the later argument's
        # type, which `none` is not.
        decls[0] = "fn pair%s[T](a T, b T) List[T]" % k
    return decls, body


def shape_enum_vm(rng, k):
    # A mut method matching an enum with payloads, arms that leave early
    # through `else return`, or-patterns and string patterns.
    decls = ["enum Op%s" % k, "    Push(v int)", "    Pop", "    Add", "    Dup", "",
             "fn Op%s.cost(self) int" % k, "    match self", "        Op%s.Push(v) if v < 0 => 3" % k,
             "        Op%s.Push(_) => 1" % k, "        Op%s.Pop | Op%s.Dup => 2" % (k, k), "        Op%s.Add => 4" % k, "",
             "struct Vm%s" % k, "    stack List[int]", "",
             "fn Vm%s.step(mut self, op Op%s) bool" % (k, k), "    match op",
             "        Op%s.Push(v) => self.stack.push(v)" % k, "        Op%s.Pop =>" % k,
             "            _ := self.stack.pop() else return false", "        Op%s.Dup =>" % k,
             "            top := self.stack.get(self.stack.len() - 1) else return false", "            self.stack.push(top)",
             "        Op%s.Add =>" % k, "            a := self.stack.pop() else return false",
             "            b := self.stack.pop() else return false", "            self.stack.push(a + b)", "    true", "",
             "fn word%s(s str) int" % k, "    match s", '        "push" | "pop" => 1', '        "add" => 2', "        _ => 0", ""]
    ops = ["Op%s.Push(%d)" % (k, rng.randint(-3, 9))]
    ops += [rng.choice(["Op%s.Push(%d)" % (k, rng.randint(-3, 9)), "Op%s.Pop" % k, "Op%s.Add" % k, "Op%s.Dup" % k])
            for _ in range(rng.randint(2, 5))]
    body = ["    mut vm%s := Vm%s(stack: [])" % (k, k), "    for op in [%s]" % ", ".join(ops),
            "        ok := vm%s.step(op)" % k, '        print("{op.cost()} {ok} {vm%s.stack}")' % k,
            "    print([word%s(w) for w in \"%s\".words()])" % (k, " ".join(rng.choice(["push", "pop", "add", "mul"])
                                                                       for _ in range(3)))]
    return decls, body


def shape_tuple_keys(rng, k):
    # Tuples as map keys and set elements, tuples of optionals taken apart,
    # and maps of lists of tuples reached through `else return`.
    a, b = rng.randint(0, 5), rng.randint(0, 5)
    decls = ["fn look%s(m Map[str, List[(int, str?)]], key str) str" % k, '    rows := m.get(key) else return "no key"',
             '    row := rows.get(0) else return "empty"', "    n, s := row", '    label := s else "anon"', '    "{n}:{label}"',
             ""]
    body = ["    mut grid%s := Map[(int, int), str]()" % k, '    grid%s[(%d, %d)] = "x"' % (k, a, b),
            '    print(grid%s.get((%d, %d)) else "-")' % (k, rng.randint(0, 5), rng.randint(0, 5)),
            "    mut seen%s := Set[(int, str)]()" % k]
    body += ['    seen%s.add((%d, "%s"))' % (k, rng.randint(0, 2), rng.choice("ab")) for _ in range(3)]
    body += ["    print(seen%s.len())" % k, "    mut rows%s := Map[str, List[(int, str?)]]()" % k,
             '    rows%s["a"] = [(%d, none), (2, "b")]' % (k, rng.randint(0, 9)), '    rows%s["e"] = []' % k,
             '    for key in ["a", "e", "%s"]' % rng.choice(["z", "a"]), "        print(look%s(rows%s, key))" % (k, k)]
    return decls, body


def shape_chan_close(rng, k):
    # A channel of tuples read by `for` until its producer closes it, a
    # `select` with its `closed` arm, and closures made in a loop.
    n = rng.randint(0, 4)
    decls = ["fn feed%s(c Channel[(int, str)], n int)" % k, "    for i in 0..n", '        c.send((i, "m{i}"))', "    c.close()",
             ""]
    body = ["    c%s := Channel[(int, str)](%d)" % (k, rng.randint(1, 3)), "    t%s := spawn feed%s(c%s, %d)" % (k, k, k, n),
            "    mut got%s := List[str]()" % k, "    for m in c%s" % k, "        i, s := m", '        got%s.push("{i}{s}")' % k,
            "    print(got%s)" % k, "    t%s.wait() else return" % k, "    d%s := Channel[int](1)" % k,
            "    e%s := Channel[str](1)" % k, '    e%s.send("s")' % k, "    select",
            '        v := d%s.recv() => print("int {v}")' % k, '        w := e%s.recv() => print("str {w}")' % k,
            '        closed => print("closed")', "    mut fs%s := List[fn(int) int]()" % k, "    for j in 1..=%d" % rng.randint(1, 3),
            "        fs%s.push(|x| x * j)" % k, "    print([f(%d) for f in fs%s])" % (rng.randint(0, 9), k)]
    return decls, body


def shape_mutex_struct(rng, k):
    # A Mutex of a struct changed under `with` by a group of tasks that give
    # nothing, and an Atomic filled by a `par for`.
    n = rng.randint(1, 4)
    decls = ["struct Tally%s" % k, "    total int", "    names List[str]", "",
             "fn put%s(m Mutex[Tally%s], n int)" % (k, k), "    with m as mut a", "        a.total += n",
             '        a.names.push("t{n}")', ""]
    body = ["    mx%s := Mutex[Tally%s](Tally%s(total: 0, names: []))" % (k, k, k), "    mut g%s := TaskGroup()" % k,
            "    for i in 1..=%d" % n, "        g%s.add(spawn put%s(mx%s, i))" % (k, k, k), "    g%s.wait_all() else return" % k,
            "    ta%s := mx%s.get()" % (k, k), '    print("{ta%s.total} {ta%s.names.sorted()}")' % (k, k),
            "    at%s := Atomic[int](0)" % k, "    sq%s := [%s]" % (k, ", ".join(str(rng.randint(0, 9)) for _ in range(3))),
            "    par for x in sq%s" % k,
            "        at%s.add(x * x)" % k, "    print(at%s.load())" % k]
    return decls, body


def shape_module_enum(rng, k):
    # A module's enum with payloads matched outside it (guards, `_`), its
    # trait implemented for the enum inside, a generic struct of it, and a
    # module constant.
    alias = rng.choice(["sh", None])
    mod = "shapes%s" % k
    name = alias or mod
    decls = ["use %s as %s" % (mod, alias) if alias else "use %s" % mod,
             "fn kind%s(s %s.Sh) str" % (k, name), "    match s",
             '        %s.Sh.Circle(r) if r > %d.0 => "big circle"' % (name, rng.randint(0, 3)),
             '        %s.Sh.Circle(_) => "circle"' % name, '        %s.Sh.Rect(w, h) => "rect {w:.1}x{h:.1}"' % name, ""]
    body = ["    xs%s := [%s.Sh.Circle(%d.5), %s.Sh.Rect(w: 1.0, h: %d.0)]" % (k, name, rng.randint(0, 3), name, rng.randint(1, 4)),
            "    for s in xs%s" % k, '        print("{kind%s(s)} {s.area():.2}")' % k,
            "    b%s := %s.Stack[%s.Sh](items: xs%s)" % (k, name, name, k),
            "    print(kind%s(b%s.top() else %s.Sh.Circle(0.0)))" % (k, k, name), "    print(%s.LIMIT * 2)" % name]
    module = ["pub enum Sh", "    Circle(r float)", "    Rect(w float, h float)", "",
              "pub struct Stack[T]", "    pub items List[T]", "", "pub fn Stack.top(self) T?",
              "    self.items.get(self.items.len() - 1)", "", "pub trait Area", "    fn area(self) float", "",
              "impl Area for Sh", "    fn area(self) float", "        match self", "            Sh.Circle(r) => 3.0 * r * r",
              "            Sh.Rect(w, h) => w * h", "", "pub LIMIT := %d" % rng.randint(0, 99), ""]
    return decls, body, (mod, module)


def shape_generic_enum(rng, k):
    # An enum inside a generic struct matched in its method with guards, a
    # trait's default method reached through a generic function, and a
    # struct of sized fields.
    ty, val = rng.choice(SCALARS)
    cut = rng.randint(0, 6)
    decls = ["enum St%s" % k, "    Idle", "    Busy(n int)", "    Done(why str)", "",
             "struct Slot%s[T]" % k, "    item T", "    state St%s" % k, "",
             "fn Slot%s.describe(self) str" % k, "    match self.state", '        St%s.Idle => "idle"' % k,
             '        St%s.Busy(n) if n > %d => "very busy {n}"' % (k, cut), '        St%s.Busy(n) => "busy {n}"' % k,
             '        St%s.Done(why) => "done: {why}"' % k, "",
             "trait Nm%s" % k, "    fn name(self) str", "    fn greet(self) str", '        "hello {self.name()}"', "",
             "struct Pt%s" % k, "    x i32", "    y i32", "", "impl Nm%s for Pt%s" % (k, k), "    fn name(self) str",
             '        "pt({self.x},{self.y})"', "",
             "fn greet_all%s[T Nm%s](xs List[T]) List[str]" % (k, k), "    [x.greet() for x in xs]", ""]
    st = lambda: rng.choice(["St%s.Idle" % k, "St%s.Busy(%d)" % (k, rng.randint(0, 9)), 'St%s.Done("w")' % k])
    pt = lambda: "Pt%s(x: (%d).to_i32(), y: %d.to_i32())" % (k, rng.randint(-9, 9), rng.randint(0, 9))
    body = ["    s%s := Slot%s[%s](item: %s, state: %s)" % (k, k, ty, val(rng), st()), "    print(s%s.describe())" % k,
            "    u%s := Slot%s[Pt%s](item: %s, state: %s)" % (k, k, k, pt(), st()),
            "    print(greet_all%s([u%s.item, %s]))" % (k, k, pt()),
            "    for sl in [Slot%s[St%s](item: %s, state: %s), Slot%s[St%s](item: %s, state: %s)]" % (k, k, st(), st(), k, k, st(), st()),
            "        match sl.item", '            St%s.Done(w) => print("item done {w} {sl.describe()}")' % k,
            '            St%s.Busy(_) | St%s.Idle => print("item {sl.describe()}")' % (k, k)]
    return decls, body


def shape_any_tree(rng, k):
    # Recursion over `any Trait` values whose trait's default method gives
    # the children, kept in a map of `any` values.
    decls = ["trait Nd%s" % k, "    fn weight(self) int", "    fn kids(self) List[any Nd%s]" % k, "        []", "",
             "struct Lf%s" % k, "    w int", "", "struct Gp%s" % k, "    items List[any Nd%s]" % k, "    extra int", "",
             "impl Nd%s for Lf%s" % (k, k), "    fn weight(self) int", "        self.w", "",
             "impl Nd%s for Gp%s" % (k, k), "    fn weight(self) int", "        self.extra",
             "    fn kids(self) List[any Nd%s]" % k, "        self.items", "",
             "fn total%s(n any Nd%s) int" % (k, k), "    mut t := n.weight()", "    for c in n.kids()",
             "        t += total%s(c)" % k, "    t", "",
             "fn depth%s(n any Nd%s) int" % (k, k), "    mut d := 0", "    for c in n.kids()", "        dc := depth%s(c)" % k,
             "        if dc > d", "            d = dc", "    d + 1", ""]
    lf = lambda: "Lf%s(w: %d)" % (k, rng.randint(-3, 9))
    body = ["    g%s := Gp%s(items: [%s, Gp%s(items: [%s, %s], extra: %d)], extra: %d)" % (k, k, lf(), k, lf(), lf(),
                                                                                      rng.randint(0, 9), rng.randint(0, 9)),
            "    print(total%s(g%s))" % (k, k), "    print(depth%s(g%s))" % (k, k),
            "    mut m%s := Map[str, any Nd%s]()" % (k, k), '    m%s["a"] = %s' % (k, lf()), '    m%s["g"] = g%s' % (k, k),
            '    print(total%s(m%s["a"]) + total%s(m%s["g"]))' % (k, k, k, k)]
    return decls, body


def shape_fmt_sized(rng, k):
    # Sized integers and floats in interpolation with widths, precision,
    # alignment and bases, and in printed lists and tuples.
    decls = ["fn sq%s(x f32) f32" % k, "    x * x", ""]
    a, b, c = rng.randint(0, 255), rng.randint(-128, 127), rng.randint(-70000, 70000)
    prec, width = rng.randint(0, 4), rng.randint(1, 9)
    neg = lambda v, t: "(%d).to_%s()" % (v, t) if v < 0 else "%d.to_%s()" % (v, t)
    body = ["    a%s := %s" % (k, neg(a, "u8")), "    b%s := %s" % (k, neg(b, "i8")), "    c%s := %s" % (k, neg(c, "i32")),
            "    e%s := %d.5.to_f32()" % (k, rng.randint(0, 9)), "    f%s := %d.0 / %d.0" % (k, rng.randint(1, 9), rng.randint(1, 9)),
            '    print("{a%s} {b%s} {c%s} {e%s}")' % (k, k, k, k),
            '    print("{f%s:.%d} {f%s:%d.%d}| {e%s:.%d}")' % (k, prec, k, width, prec, k, prec),
            '    print("{a%s:%d}|{b%s:<%d}|{c%s:>%d}|")' % (k, width, k, width, k, width),
            '    print("{a%s:x} {%d:b}")' % (k, rng.randint(0, 99)),
            "    print([a%s, %d.to_u8()])" % (k, rng.randint(0, 255)), "    print((b%s, e%s, c%s))" % (k, k, k),
            "    print(sq%s(e%s))" % (k, k), "    print(a%s.to_int() + b%s.to_int() * c%s.to_int())" % (k, k, k)]
    return decls, body


def shape_seq_next(rng, k):
    # Generators read with `for`, with a comprehension, and by `next`
    # through a `mut` parameter, a second read going on where the first
    # stopped.
    step = rng.randint(1, 3)
    decls = ["fn every%s(n int) Seq[int]" % k, "    mut i := 0", "    while i < n", "        yield i", "        i += %d" % step, "",
             "fn long%s(xs List[str]) Seq[(int, str)]" % k, "    for i, x in xs.enumerate()", "        if x.len() > 1",
             "            yield (i, x)", "",
             "fn take%s(mut s Seq[int], n int) int" % k, "    mut t := 0", "    mut c := 0", "    while c < n",
             "        v := s.next() else break", "        t += v", "        c += 1", "    t", ""]
    words = ", ".join('"%s"' % ("w" * rng.randint(1, 3)) for _ in range(3))
    body = ["    print([x for x in every%s(%d)])" % (k, rng.randint(0, 9)), "    mut q%s := every%s(%d)" % (k, k, rng.randint(0, 20)),
            "    print(take%s(mut q%s, %d))" % (k, k, rng.randint(0, 4)), "    print(take%s(mut q%s, %d))" % (k, k, rng.randint(0, 4)),
            "    for p in long%s([%s])" % (k, words), "        i, s := p", '        print("{i}={s}")']
    return decls, body


def shape_nested_with(rng, k):
    # Tasks that change two mutexes of structs in nested `with` blocks.
    n = rng.randint(1, 4)
    decls = ["struct Ac%s" % k, "    id int", "    bal int", "",
             "fn xfer%s(a Mutex[Ac%s], b Mutex[Ac%s], n int)" % (k, k, k), "    with a as mut x", "        with b as mut y",
             "            x.bal -= n", "            y.bal += n", ""]
    body = ["    a%s := Mutex[Ac%s](Ac%s(id: 1, bal: %d))" % (k, k, k, rng.randint(0, 99)),
            "    b%s := Mutex[Ac%s](Ac%s(id: 2, bal: %d))" % (k, k, k, rng.randint(0, 99)), "    mut g%s := TaskGroup()" % k,
            "    for i in 1..=%d" % n, "        g%s.add(spawn xfer%s(a%s, b%s, i))" % (k, k, k, k), "    g%s.wait_all() else return" % k,
            "    with a%s as mut x" % k, "        with b%s as mut y" % k, '            print("{x.bal} {y.bal} {x.bal + y.bal}")']
    return decls, body


def shape_module_types(rng, k):
    # Two modules, one holding a struct of the other's type and a trait
    # implemented for a generic struct of its own, used through both a plain
    # import and an alias.
    geo, shop = "geo%s" % k, "shop%s" % k
    decls = ["use %s" % geo, "use %s" % shop, "use %s as sh%s" % (shop, k),
             "fn cheapest%s[T sh%s.Priced](xs List[T]) int" % (k, k), "    mut m := -1", "    for x in xs", "        p := x.price()",
             "        if m < 0 or p < m", "            m = p", "    m", ""]
    pos = lambda: "%s.Pos(x: %d, y: %d)" % (geo, rng.randint(-5, 5), rng.randint(-5, 5))
    body = ['    shops%s := [%s.Shop(name: "a", at: %s), sh%s.Shop(name: "b", at: %s)]' % (k, shop, pos(), k, pos()),
            "    n%s := %s.nearest(%s, shops%s) else return" % (k, shop, pos(), k), "    print(n%s.name)" % k,
            "    b%s := %s.Box[%s.Kind](inner: %s.Kind.Food(%d), n: %d)" % (k, shop, shop, shop, rng.randint(0, 300), rng.randint(1, 3)),
            "    print(b%s.label())" % k, "    print(sh%s.Box[sh%s.Box[%s.Kind]](inner: b%s, n: 2).price())" % (k, k, shop, k),
            "    print(cheapest%s([%s.Kind.Tool, %s.Kind.Food(%d)]))" % (k, shop, shop, rng.randint(0, 200))]
    geo_mod = ["pub struct Pos", "    pub x int", "    pub y int", "", "pub fn Pos.dist(self, o Pos) int", "    dx := self.x - o.x",
               "    dy := self.y - o.y", "    (if dx < 0 then -dx else dx) + (if dy < 0 then -dy else dy)", ""]
    shop_mod = ["use %s" % geo, "", "pub struct Shop", "    pub name str", "    pub at %s.Pos" % geo, "",
                "pub enum Kind", "    Food(kcal int)", "    Tool", "", "pub trait Priced", "    fn price(self) int",
                "    fn label(self) str", '        "cost {self.price()}"', "", "pub struct Box[T]", "    pub inner T", "    pub n int", "",
                "impl Priced for Box[T Priced]", "    fn price(self) int", "        self.inner.price() * self.n", "",
                "impl Priced for Kind", "    fn price(self) int", "        match self", "            Kind.Food(c) => c / 10",
                "            Kind.Tool => 7", "",
                "pub fn nearest(p %s.Pos, shops List[Shop]) Shop?" % geo, "    mut best := none", "    mut bd := 0",
                "    for s in shops", "        d := p.dist(s.at)", "        if best == none or d < bd", "            best = s",
                "            bd = d", "    best", ""]
    return decls, body, [(geo, geo_mod), (shop, shop_mod)]


def shape_defaults(rng, k):
    # A record whose fields have default values, some given by name, some
    # left to the default, changed afterwards through a `mut` binding.
    ty, val = rng.choice(SCALARS)
    decls = ["struct Cf%s" % k, '    name str = "n"', "    port int = %d" % rng.randint(0, 9000), "    tags List[str] = []",
             "    opt %s? = none" % ty, "    seen Map[str, int] = {}", "    extra %s = %s" % (ty, val(rng)), ""]
    given = rng.sample(["port: %d" % rng.randint(0, 9), 'name: "g"', "opt: %s" % val(rng), 'tags: ["t"]'], rng.randint(0, 3))
    body = ["    mut c%s := Cf%s(%s)" % (k, k, ", ".join(given)), '    c%s.tags.push("x")' % k, '    c%s.seen["a"] = c%s.port' % (k, k),
            "    print(c%s)" % k, "    print(Cf%s().extra)" % k, "    print(c%s.opt == none)" % k]
    return decls, body


def shape_enum_keys(rng, k):
    # Variants without data, with methods, as map keys and set members.
    decls = ["enum Co%s" % k, "    Red", "    Green", "    Blue", "", "fn Co%s.code(self) int" % k, "    match self",
             "        Co%s.Red => 1" % k, "        Co%s.Green => 2" % k, "        Co%s.Blue => 3" % k, ""]
    picks = ["Co%s.%s" % (k, rng.choice(["Red", "Green", "Blue"])) for _ in range(rng.randint(1, 5))]
    body = ["    mut m%s := Map[Co%s, int]()" % (k, k), "    mut s%s := Set[Co%s]()" % (k, k),
            "    for c in [%s]" % ", ".join(picks), "        m%s[c] = m%s.get_or(c, 0) + c.code()" % (k, k), "        s%s.add(c)" % k,
            "    print(m%s)" % k, "    print(s%s.len())" % k, "    print(s%s.contains(Co%s.Red))" % (k, k),
            "    for c, n in m%s" % k, '        print("{c.code()} {n}")']
    return decls, body


def shape_std_calls(rng, k):
    # Standard source modules called as a user would, each failure taken
    # by `?` in a function that passes it on, by `else` with a block, or by
    # a fallback.
    good = rng.random() < 0.7
    csv_text = '"a,b\\n1,2\\n"' if good else '"\\"open"'
    decls = ["fn rows%s(t str) int ! csv.CsvError" % k, "    rs := csv.parse(t)?", "    rs.len()", "",
             "fn keys%s(t str) int ! toml.TomlError" % k, "    j := toml.parse(t)?", "    j.to_text().len()", ""]
    toml_text = '"a = %d"' % rng.randint(0, 9) if good else '"= ="'
    body = ["    r%s := rows%s(%s) else e" % (k, k, csv_text), '        print("csv {e}")', "        -1", "    print(r%s)" % k,
            "    print(keys%s(%s) else -1)" % (k, toml_text),
            '    y%s := yaml.parse("a: %d") else e' % (k, rng.randint(0, 9)), '        print("yaml {e}")', "        return",
            "    print(y%s.to_text())" % k,
            "    b%s := bigint.from_int(%d).pow(%d)" % (k, rng.randint(2, 9), rng.randint(0, 40)),
            "    print(b%s.to_text())" % k, "    print(b%s.to_int() else -1)" % k,
            '    re%s := regex.compile(r"%s") else e' % (k, r"(\d+)" if good else "("), '        print("re {e.text()}")',
            "        return", '    print(re%s.find_all("a1 b22").len())' % k]
    return decls, body


def shape_text_slices(rng, k):
    # Texts of characters of one to four bytes sliced at every boundary a
    # position names (positions count characters).
    chars = ["a", r"\u{e9}", r"\u{20ac}", r"\u{1f600}", "z"]
    word = "".join(rng.choice(chars) for _ in range(rng.randint(1, 6)))
    body = ['    t%s := "%s"' % (k, word), "    n%s := t%s.len()" % (k, k), "    for a in 0..=n%s" % k,
            "        for b in a..=n%s" % k, '            print("{a} {b} {t%s.slice(a, b)} {t%s.slice(a, b).byte_len()}")' % (k, k),
            "    print(t%s.chars().reversed())" % k]
    return [], body


def shape_limit_consts(rng, k):
    # Module constants at the ends of each integer type, in a table.
    kinds = [("i8", -128, 127), ("u8", 0, 255), ("i16", -32768, 32767), ("u16", 0, 65535),
             ("i32", -2147483648, 2147483647), ("u32", 0, 4294967295)]
    kind, lo, hi = rng.choice(kinds)
    lit = lambda v: "(%d).to_%s()" % (v, kind) if v < 0 else "%d.to_%s()" % (v, kind)
    decls = ["LIM%s := [%s, %s]" % (k, lit(lo), lit(hi)), "BIG%s := [9223372036854775807, -9223372036854775807 - 1]" % k,
             'NAMED%s := {"lo": %d, "hi": %d}' % (k, lo, hi), ""]
    body = ["    print(LIM%s)" % k, "    print(BIG%s[0] + BIG%s[1])" % (k, k),
            "    print(LIM%s[1].to_int() - LIM%s[0].to_int() == NAMED%s[\"hi\"] - NAMED%s[\"lo\"])" % (k, k, k, k)]
    return decls, body


def shape_loop_captures(rng, k):
    # Closures made in a loop, keeping the loop variable and a `mut` local
    # as they were when each was made; one made inside another's body.
    n = rng.randint(1, 4)
    body = ["    mut base%s := %d" % (k, rng.randint(0, 9)), "    mut fs%s := List[fn(int) int]()" % k, "    for i in 0..%d" % n,
            "        base%s += i" % k, "        b := base%s" % k, "        fs%s.push(|x| x + i * 10 + b)" % k,
            "    base%s = 100" % k, "    print([f(%d) for f in fs%s])" % (rng.randint(0, 9), k),
            "    mk%s := |m int| fs%s[m %% fs%s.len()](m)" % (k, k, k), "    print(mk%s(%d))" % (k, rng.randint(0, 9))]
    return [], body


def shape_method_literals(rng, k):
    # Methods whose function literals, local functions, generators and
    # tasks name the receiver's fields and methods bare, and build records
    # from bare fields given in another order (each fills its own field).
    ty, val = rng.choice(SCALARS)
    n = rng.randint(1, 5)
    decls = ["struct Pr%s" % k, "    a int", "    b int", "    tag %s" % ty, "",
             "fn Pr%s.sum(self) int" % k, "    a + b", "",
             "fn Pr%s.turned(self) Pr%s" % (k, k), "    f := || Pr%s(tag, b, a)" % k, "    f()", "",
             "fn Pr%s.later(self, k int) int" % k, "    g := |x int| x * sum() + k", "    fn h(m int) int",
             "        m + a - b", "    h(g(%d))" % n, "",
             "fn Pr%s.steps(self) Seq[int]" % k, "    for i in 0..b", "        yield a + i", "",
             "fn Pr%s.lanes(self) List[int]" % k, "    [a, b].map(|x| x + sum())", "",
             "fn Pr%s.conv[U](self, f fn(int) U) U" % k, "    f(a)", "",
             "fn Pr%s.shown(self) str" % k, '    g := || conv(|x| "<{x}>")', '    "{conv(|x| x * %d)} {g()}"' % n, "",
             "fn twice%s(x int) int" % k, "    x * 2", "",
             "fn Pr%s.spun(self) int" % k, "    t := spawn twice%s(a)" % k, "    t.wait() else -1", "",
             "struct Gb%s[T]" % k, "    a T", "    b T", "",
             "fn Gb%s.pick(self, first bool) T" % k, "    if first then a else b", "",
             "fn Gb%s.both(self) List[T]" % k, "    f := |x bool| pick(x)", "    [f(%s), f(true), (Gb%s(b, a)).a]" % (rng.choice(["true", "false"]), k), ""]
    a, b = rng.randint(-9, 9), rng.randint(0, 4)
    body = ["    p%s := Pr%s(a: %d, b: %d, tag: %s)" % (k, k, a, b, val(rng)), "    q%s := p%s.turned()" % (k, k),
            '    print("{q%s.a} {q%s.b} {q%s.tag}")' % (k, k, k), "    print(p%s.later(%d))" % (k, rng.randint(0, 9)),
            "    print([x for x in p%s.steps()])" % k, "    print(p%s.lanes())" % k, "    print(p%s.spun())" % k,
            "    print(p%s.shown())" % k,
            "    print(Gb%s(a: %s, b: %s).both())" % (k, val(rng), val(rng))]
    return decls, body



def shape_module_trait_call(rng, k):
    # A module's trait called with the value first, through the module's
    # name and an alias, on its own struct, on a struct of the program and
    # on `any` values of it.
    mod = "traits%s" % k
    n = rng.randint(0, 9)
    decls = ["use %s" % mod, "use %s as tr%s" % (mod, k), "struct Mine%s" % k, "    k int", "",
             "impl tr%s.Show for Mine%s" % (k, k), "    fn show(self) str", '        "mine {k}"', ""]
    body = ["    print(%s.Show.show(%s.Sq(s: %d)))" % (mod, mod, n), "    mut ys%s := List[any tr%s.Show]()" % (k, k),
            "    ys%s.push(%s.Sq(s: %d))" % (k, mod, rng.randint(0, 9)), "    ys%s.push(Mine%s(k: %d))" % (k, k, rng.randint(0, 9)),
            "    for y in ys%s" % k, "        print(tr%s.Show.show(y))" % k,
            "    print(tr%s.Show.%s(Mine%s(k: %d)))" % (k, rng.choice(["show", "tag"]), k, n)]
    module = ["pub trait Show", "    fn show(self) str", "    fn tag(self) str", '        "<{self.show()}>"', "",
              "pub struct Sq", "    pub s int", "", "impl Show for Sq", "    fn show(self) str", '        "sq {s}"', ""]
    return decls, body, (mod, module)


def shape_literal_receiver(rng, k):
    # A method that can fail or give an optional, called on a record of a
    # generic type built in place: with type arguments, inferred, under `?`
    # in a function that passes the error on, and with `else` taking it.
    ty, val = rng.choice(SCALARS)
    decls = ["error struct Gone%s" % k, "    why str", "", "struct Hd%s[T]" % k, "    v T?", "",
             "fn Hd%s.need(self) T ! Gone%s" % (k, k), '    self.v else return Gone%s(why: "gone")' % k, "",
             "fn Hd%s.first(self) T?" % k, "    self.v", "",
             "fn both%s(a %s?, b %s?) List[%s] ! Gone%s" % (k, ty, ty, ty, k),
             "    [Hd%s(v: a).need()?, Hd%s[%s](v: b).need()?]" % (k, k, ty), "",
             "enum Ch%s[T]" % k, "    Got(v T)", "    Lost", "",
             "fn Ch%s.need(self) T ! Gone%s" % (k, k), "    match self", "        Ch%s.Got(v) => v" % k,
             '        Ch%s.Lost => Gone%s(why: "lost")' % (k, k), "",
             "fn mk%s[T](v T?) Hd%s[T]" % (k, k), "    Hd%s[T](v: v)" % k, ""]
    pick = lambda: val(rng) if rng.random() < 0.6 else "none"
    body = ["    r%s := Hd%s[%s](v: %s).need() else e" % (k, k, ty, pick()), "        print(e.why)", "        %s" % val(rng),
            "    print(r%s)" % k, "    print(both%s(%s, %s) else [])" % (k, pick(), pick()),
            "    print(Hd%s(v: %s).first() else %s)" % (k, val(rng), val(rng)),
            "    print(Hd%s[%s](v: %s).first() else %s)" % (k, ty, pick(), val(rng)),
            "    print(Ch%s.Got(%s).need() else %s)" % (k, val(rng), val(rng)),
            "    print(Ch%s[%s].Lost.need() else %s)" % (k, ty, val(rng)),
            "    print(mk%s[%s](%s).need() else %s)" % (k, ty, pick(), val(rng))]
    return decls, body


def shape_field_method(rng, k):
    # A field and a method of one name, read bare and through `self` in the
    # methods, their function literals and generators.
    n = rng.randint(0, 5)
    decls = ["struct Sz%s" % k, "    size int", "    xs List[int]", "",
             "fn Sz%s.size(self) int" % k, "    xs.len() + size", "",
             "fn Sz%s.both(self) List[int]" % k, "    f := |d int| size + self.size() + d", "    [size, self.size(), f(%d)]" % n, "",
             "fn Sz%s.steps(self) Seq[int]" % k, "    for x in xs", "        yield x * size", ""]
    body = ["    z%s := Sz%s(size: %d, xs: [%d, %d])" % (k, k, rng.randint(0, 9), rng.randint(0, 9), rng.randint(0, 9)),
            "    print(z%s.size)" % k, "    print(z%s.size())" % k, "    print(z%s.both())" % k,
            "    print([s for s in z%s.steps()])" % k]
    return decls, body


def shape_labelled_while(rng, k):
    # Labelled `while` and `for` loops left and continued from inner loops,
    # with the counters they share.
    n = rng.randint(2, 6)
    decls = ["fn scan%s(n int, stop int) (int, int)" % k, "    mut hits := 0", "    mut i := 0", "    rows: while i < n",
             "        i += 1", "        mut j := 0", "        cols: while j < n", "            j += 1",
             "            if (i + j) % 3 == 0", "                continue cols", "            if i * j == stop",
             "                break rows", "            if j > i", "                continue rows", "            hits += 1",
             "    (hits, i)", ""]
    body = ["    print(scan%s(%d, %d))" % (k, n, rng.randint(0, 20)), "    mut t%s := 0" % k,
            "    outer: for a in 0..%d" % n, "        for b in [1, 2, 3]", "            if a == b", "                continue outer",
            "            if a + b > %d" % rng.randint(2, 8), "                break outer", "            t%s += a * b" % k,
            "    print(t%s)" % k]
    return decls, body


def shape_ref_capture(rng, k):
    # A `ref` record captured by local functions and literals that change
    # its fields, one of them given back as a function value.
    a, b = rng.randint(0, 9), rng.randint(0, 9)
    decls = ["struct Tl%s" % k, "    n int", "    log List[str]", "",
             "fn counter%s(start int) fn(int) int" % k, "    c := ref Tl%s(n: start, log: [])" % k, "    fn step(d int) int",
             "        c.n += d", '        c.log.push("s{d}")', "        c.n", "    step", ""]
    body = ["    f%s := counter%s(%d)" % (k, k, a), "    f%s(%d)" % (k, b), "    print(f%s(1))" % k,
            "    c%s := ref Tl%s(n: %d, log: [])" % (k, k, b), "    peek%s := |d int| c%s.n + d" % (k, k),
            "    fn add%s(d int)" % k, "        c%s.n += d" % k, '        c%s.log.push("a{d}")' % k,
            "    add%s(%d)" % (k, a), "    print(peek%s(1))" % k, "    d%s := c%s" % (k, k), "    d%s.n = 0" % k,
            "    print(c%s)" % k]
    return decls, body


def shape_generic_tree(rng, k):
    # A generic enum of itself matched with nested patterns and guards, and
    # a tuple of two generic enums matched together.
    cut = rng.randint(0, 6)
    decls = ["enum Mb%s[T]" % k, "    Just(v T)", "    Nothing", "",
             "enum Tr%s[T]" % k, "    Leaf(v T)", "    Node(l Tr%s[T], r Tr%s[T])" % (k, k), "",
             "fn Mb%s.or(self, d T) T" % k, "    match self", "        Mb%s.Just(v) => v" % k, "        Mb%s.Nothing => d" % k, "",
             "fn depth%s[T](t Tr%s[T]) int" % (k, k), "    match t", "        Tr%s.Leaf(_) => 1" % k,
             "        Tr%s.Node(Tr%s.Leaf(_), Tr%s.Leaf(_)) => 2" % (k, k, k), "        Tr%s.Node(l, r) =>" % k,
             "            a := depth%s(l)" % k, "            b := depth%s(r)" % k, "            1 + (if a > b then a else b)", "",
             "fn left%s[T](t Tr%s[T]) T" % (k, k), "    match t", "        Tr%s.Leaf(v) => v" % k,
             "        Tr%s.Node(l, _) => left%s(l)" % (k, k), "",
             "fn kind%s(p (Mb%s[int], Mb%s[str])) str" % (k, k, k), "    match p",
             '        (Mb%s.Just(n), Mb%s.Just(s)) if n > %d => "both {n} {s}"' % (k, k, cut),
             '        (Mb%s.Just(n), _) => "num {n}"' % k, '        (Mb%s.Nothing, Mb%s.Just(s)) => "str {s}"' % (k, k),
             '        (Mb%s.Nothing, Mb%s.Nothing) => "none"' % (k, k), ""]
    leaf = lambda: "Tr%s.Leaf(%d)" % (k, rng.randint(0, 9))
    tree = "Tr%s.Node(l: Tr%s.Node(l: %s, r: %s), r: %s)" % (k, k, leaf(), leaf(), leaf())
    if rng.random() < 0.5:
        tree = "Tr%s.Node(l: %s, r: %s)" % (k, leaf(), leaf())
    mb_i = lambda: "Mb%s.Just(%d)" % (k, rng.randint(0, 9)) if rng.random() < 0.6 else "Mb%s[int].Nothing" % k
    mb_s = lambda: 'Mb%s.Just("w%d")' % (k, rng.randint(0, 9)) if rng.random() < 0.6 else "Mb%s[str].Nothing" % k
    body = ["    t%s := %s" % (k, tree), "    print(depth%s(t%s))" % (k, k), "    print(left%s(t%s))" % (k, k),
            "    print(%s.or(%d))" % (mb_i(), rng.randint(0, 9)),
            "    for p in [(%s, %s), (%s, %s)]" % (mb_i(), mb_s(), mb_i(), mb_s()), "        print(kind%s(p))" % k]
    return decls, body


def shape_supertrait(rng, k):
    # A trait with a supertrait and default methods, implemented for a
    # struct and for a generic struct with a bound, used through generic
    # functions and `any` values.
    decls = ["trait Nm%s" % k, "    fn name(self) str", "", "trait Gr%s Nm%s" % (k, k), "    fn greet(self) str",
             '        "hi {self.name()}"', "    fn loud(self) str", '        "{self.greet()}!"', "",
             "struct Ps%s" % k, "    n str", "", "struct Wr%s[T]" % k, "    inner T", "",
             "impl Nm%s for Ps%s" % (k, k), "    fn name(self) str", "        n", "", "impl Gr%s for Ps%s" % (k, k), "",
             "impl Nm%s for Wr%s[T Nm%s]" % (k, k, k), "    fn name(self) str", '        "w({inner.name()})"', "",
             "impl Gr%s for Wr%s[T Nm%s]" % (k, k, k), "    fn greet(self) str", '        "yo {self.name()}"', "",
             "fn all%s[T Gr%s](xs List[T]) List[str]" % (k, k), "    [x.loud() for x in xs]", ""]
    w = lambda: '"p%d"' % rng.randint(0, 9)
    body = ["    print(all%s([Ps%s(n: %s), Ps%s(n: %s)]))" % (k, k, w(), k, w()),
            "    print(all%s([Wr%s(inner: Ps%s(n: %s))]))" % (k, k, k, w()),
            "    mut gs%s := List[any Gr%s]()" % (k, k), "    gs%s.push(Ps%s(n: %s))" % (k, k, w()),
            "    gs%s.push(Wr%s(inner: Ps%s(n: %s)))" % (k, k, k, w()), "    print([g.loud() for g in gs%s])" % k]
    return decls, body


def shape_module_impls(rng, k):
    # Impls written in the program for a module's struct, enum and generic
    # struct, of the module's trait, of the program's own trait and of
    # operator traits, their values kept as `any` of either trait.
    mod = "kinds%s" % k
    decls = ["use %s" % mod, "use %s as kd%s" % (mod, k), "trait Own%s" % k, "    fn own(self) str", "",
             "impl kd%s.Tag for %s.P" % (k, mod), "    fn tag(self) str", '        "p{x}"', "",
             "impl Own%s for kd%s.P" % (k, k), "    fn own(self) str", '        "o{x}"', "",
             "impl %s.Tag for kd%s.Col" % (mod, k), "    fn tag(self) str", "        match self",
             '            kd%s.Col.Red => "red"' % k, '            kd%s.Col.Rgb(r, g, b) => "rgb {r + g + b}"' % k, "",
             "impl kd%s.Tag for kd%s.Bx[T]" % (k, k), "    fn tag(self) str", '        "bx {v}"', "",
             "impl Add for kd%s.P" % k, "    fn add(self, o kd%s.P) kd%s.P" % (k, k), "        kd%s.P(x: x + o.x)" % k, ""]
    a, b = rng.randint(-9, 9), rng.randint(0, 9)
    body = ["    p%s := %s.P(x: %d) + kd%s.P(x: %d)" % (k, mod, a, k, b), "    mut ts%s := List[any kd%s.Tag]()" % (k, k),
            "    ts%s.push(p%s)" % (k, k), "    ts%s.push(%s)" % (k, rng.choice(["kd%s.Col.Red" % k, "%s.Col.Rgb(r: 1, g: %d, b: 3)" % (mod, b)])),
            "    ts%s.push(kd%s.Bx(v: %s))" % (k, k, rng.choice(['"s"', "%d" % a, "1.5"])),
            "    print([t.tag() for t in ts%s])" % k, "    mut os%s := List[any Own%s]()" % (k, k), "    os%s.push(p%s)" % (k, k),
            "    print(os%s[0].own())" % k]
    module = ["pub struct P", "    pub x int", "", "pub enum Col", "    Red", "    Rgb(r int, g int, b int)", "",
              "pub struct Bx[T]", "    pub v T", "", "pub trait Tag", "    fn tag(self) str", ""]
    return decls, body, (mod, module)


def shape_any_returned(rng, k):
    # Records given back as `any` of their trait (by a generic function, a
    # `return`, a literal and a local function) and passed as `any` to a
    # method of the record itself, in a program that copies records into
    # optionals too.
    a, b = rng.randint(-9, 9), rng.randint(0, 9)
    decls = ["trait Sc%s" % k, "    fn sc(self) int", "", "struct Wr%s" % k, "    n int", "",
             "impl Sc%s for Wr%s" % (k, k), "    fn sc(self) int", "        n", "",
             "fn wrap%s[T Sc%s](x T) any Sc%s" % (k, k, k), "    x", "",
             "fn plain%s(w Wr%s) any Sc%s" % (k, k, k), "    if w.n < 0", "        return w", "    w", "",
             "fn opt%s[T](x T) T?" % k, "    x", "",
             "fn Wr%s.absorb(mut self, o any Sc%s)" % (k, k), "    self.n += o.sc()", ""]
    body = ["    lit%s := |w Wr%s| wrap%s(w)" % (k, k, k), "    fn loc%s(w Wr%s) any Sc%s" % (k, k, k), "        w",
            "    print([wrap%s(Wr%s(n: %d)).sc(), plain%s(Wr%s(n: %d)).sc(), lit%s(Wr%s(n: %d)).sc(), loc%s(Wr%s(n: %d)).sc()])"
            % (k, k, a, k, k, -b, k, k, b, k, k, a),
            "    print(opt%s(Wr%s(n: %d))?.n else 0)" % (k, k, b), "    mut w%s := Wr%s(n: %d)" % (k, k, a),
            "    w%s.absorb(w%s)" % (k, k), "    print(w%s.n)" % k]
    return decls, body


def shape_module_consts(rng, k):
    # Constants of the program computed from computed constants of a
    # module (a record among them, a field of it read), through the
    # module's name and an alias.
    mod = "cn%s" % k
    b = rng.randint(0, 9)
    decls = ["use %s" % mod, "use %s as c%s" % (mod, k), "M%s := %s.A * %d + c%s.B" % (k, mod, rng.randint(1, 9), k),
             "N%s := c%s.ORIGIN.y + %s.LIST.len()" % (k, k, mod), "ALL%s := [c%s.A, %s.ORIGIN.x]" % (k, k, mod), ""]
    body = ["    print(M%s)" % k, "    print(N%s)" % k, "    print(ALL%s)" % k]
    module = ["pub B := %d" % b, "pub A := B * 2 + 1", "pub LIST := [A, B]", "pub struct Pt", "    pub x int", "    pub y int", "",
              "pub ORIGIN := Pt(x: A, y: B + %d)" % rng.randint(0, 9), ""]
    return decls, body, (mod, module)


def shape_closure_maps(rng, k):
    # Closures kept in a map and in records, taken out and called later,
    # one of them capturing a local; and an enum of generic payloads that
    # holds a closure.
    n = rng.randint(1, 9)
    op = rng.choice(["+", "*", "-"])
    decls = ["struct Job%s" % k, "    f fn(int) int", "    name str", "",
             "enum Op%s[T]" % k, "    Lit(v T)", "    Many(vs List[T])", "    Apply(f fn(T) T, v T)", "",
             "fn eval%s[T](o Op%s[T], z T) List[T]" % (k, k), "    match o", "        Op%s.Lit(v) => [v]" % k,
             "        Op%s.Many(vs) => vs" % k, "        Op%s.Apply(f, v) => [f(v), z]" % k, ""]
    body = ["    mut fs%s := Map[str, fn(int) int]()" % k, "    c%s := %d" % (k, n), '    fs%s["a"] = |x| x %s c%s' % (k, op, k),
            '    fs%s["b"] = |x| x * 2' % k, "    for key, f in fs%s" % k, '        print("{key} {f(%d)}")' % rng.randint(0, 9),
            '    g%s := fs%s["a"]' % (k, k), "    print(g%s(%d))" % (k, rng.randint(0, 9)),
            '    js%s := [Job%s(f: |x| x - 1, name: "dec"), Job%s(f: fs%s["b"], name: "dbl")]' % (k, k, k, k),
            "    for j in js%s" % k, '        print("{j.name} {(j.f)(%d)}")' % rng.randint(0, 9),
            '    print(eval%s(Op%s.Apply(f: |s str| "{s}!", v: "w%d"), "z"))' % (k, k, n),
            "    print(eval%s(Op%s[int].Many(vs: [%d, %d]), 0))" % (k, k, n, rng.randint(0, 9)),
            "    print(eval%s(Op%s.Apply(f: |x float| x * 2.0, v: %d.5), 0.0))" % (k, k, n),
            "    print(eval%s(Op%s.Lit(v: (%d, \"t\")), (0, \"\")))" % (k, k, n)]
    return decls, body


def shape_record_generators(rng, k):
    # Generators that capture a record parameter and yield records and
    # tuples of them, read by `for`, a comprehension and `continue`.
    n = rng.randint(0, 5)
    decls = ["struct Pt%s" % k, "    x int", "    y int", "",
             "fn walk%s(base Pt%s, n int) Seq[Pt%s]" % (k, k, k), "    mut i := 0", "    while i < n",
             "        yield Pt%s(x: base.x + i, y: base.y * i)" % k, "        i += 1", "",
             "fn odd%s(ps List[Pt%s]) Seq[(Pt%s, int)]" % (k, k, k), "    for i, p in ps.enumerate()",
             "        if p.x % 2 == 0", "            continue", "        yield (p, i)", ""]
    body = ["    b%s := Pt%s(x: %d, y: %d)" % (k, k, rng.randint(-3, 3), rng.randint(0, 3)),
            "    for p in walk%s(b%s, %d)" % (k, k, n), '        print("{p.x},{p.y}")',
            "    ps%s := [p for p in walk%s(b%s, %d)]" % (k, k, k, rng.randint(0, 6)),
            "    for q in odd%s(ps%s)" % (k, k), "        p, i := q", '        print("{i}: {p.x}")']
    return decls, body


def shape_loop_leaves(rng, k):
    # `with` blocks and defers inside loops that leave by `continue` and
    # `break` from within the block.
    skip, stop = rng.randint(0, 5), rng.randint(0, 6)
    decls = ["fn tally%s(mx Mutex[int], n int) int" % k, "    mut seen := 0", "    for i in 0..n",
             '        defer print("d{i}")', "        with mx as mut v", "            if i == %d" % skip, "                continue",
             "            v += i", "            if i == %d" % stop, "                break", "        seen += 1", "    seen", ""]
    body = ["    mx%s := Mutex[int](%d)" % (k, rng.randint(0, 9)), "    print(tally%s(mx%s, %d))" % (k, k, rng.randint(0, 7)),
            "    print(mx%s.get())" % k, "    mut w%s := 0" % k, "    while w%s < %d" % (k, rng.randint(1, 5)),
            "        w%s += 1" % k, "        defer print(\"w{w%s}\")" % k, "        if w%s == 2" % k, "            continue",
            "        with mx%s as mut v" % k, "            v *= 2", "    print(mx%s.get())" % k]
    return decls, body


def shape_map_chains(rng, k):
    # Optional chains through a map's lists of records and a list's maps.
    key = rng.choice(["a", "b"])
    decls = ["struct It%s" % k, "    n int", "    tags List[str]", ""]
    body = ["    mut m%s := Map[str, List[It%s]]()" % (k, k),
            '    m%s["a"] = [It%s(n: %d, tags: ["x", "yy"])]' % (k, k, rng.randint(0, 9)), '    m%s["b"] = []' % k,
            '    print(m%s.get("%s")?.first()?.n else -1)' % (k, key),
            '    print(m%s.get("%s")?.last()?.tags.last()?.len() else -2)' % (k, rng.choice(["a", "b", "c"])),
            "    ls%s := [Map[str, int](), Map[str, int]()]" % k,
            '    print(ls%s.first()?.get("q") else %d)' % (k, rng.randint(0, 9)),
            '    print(ls%s.get(%d)?.len() else -3)' % (k, rng.randint(0, 3))]
    return decls, body


def shape_generic_errors(rng, k):
    # `!` errors passed through closures given to generic functions, `?`
    # inside the closures, and handled by a fallback and by a block.
    words = ", ".join('"%s"' % ("w" * rng.randint(0, 3)) for _ in range(2))
    decls = ["error struct Odd%s" % k, "    why str", "",
             "fn half%s(n int) int ! Odd%s" % (k, k), "    if n % 2 != 0", '        return Odd%s(why: "odd {n}")' % k,
             "    n / 2", "",
             "fn each%s[T](xs List[T], f fn(T) int ! Odd%s) List[int] ! Odd%s" % (k, k, k),
             "    mut out := List[int]()", "    for x in xs", "        out.push(f(x)?)", "    out", "",
             "fn results%s[T](xs List[int], f fn(int) T ! Odd%s) List[T] ! Odd%s" % (k, k, k), "    [f(x)? for x in xs]", ""]
    body = ["    print(each%s([%d, %d], |n int| half%s(n)) else [-1])" % (k, rng.randint(0, 4) * 2, rng.randint(0, 9), k),
            "    print(results%s([%d], |n int| half%s(n)? + 1) else [-4])" % (k, rng.randint(0, 9), k),
            '    print(results%s([%d, 2], |n int| "h{half%s(n)?}") else ["odd"])' % (k, rng.randint(0, 9), k),
            "    r%s := each%s([%s], |s str| half%s(s.len() + %d)) else e" % (k, k, words, k, rng.randint(0, 1)),
            "        print(e.why)", "        return", "    print(r%s)" % k,
            "    print(each%s([(%d, 1)], |p (int, int)| half%s(p.0)? + p.1) else [-3])" % (k, rng.randint(0, 9), k)]
    return decls, body


def shape_module_defaults(rng, k):
    # A module's trait whose default methods call each other and the
    # implementer's method, implemented in the program (one default
    # overridden) and called through `any`; constants of the program from
    # the module's constants by its name and an alias; generic records
    # and functions of the module nested.
    mod = "md%s" % k
    a = rng.randint(1, 9)
    decls = ["use %s" % mod, "use %s as al%s" % (mod, k),
             "K%s := %s.A * %d + al%s.LIST.len()" % (k, mod, rng.randint(1, 4), k), 'S%s := "{%s.NAME}-{K%s}"' % (k, mod, k),
             "BITS%s := %s.MASK & %d" % (k, mod, rng.randint(1, 31)), "BIG%s := [%s.A, K%s, al%s.MASK]" % (k, mod, k, k), "",
             "struct Dg%s" % k, "    n int", "", "struct Ct%s" % k, "    n int", "",
             "impl %s.Named for Dg%s" % (mod, k), "    fn name(self) str", '        "dog{n}"', "",
             "impl al%s.Named for Ct%s" % (k, k), "    fn name(self) str", '        "cat{n}"', "    fn shout(self) str",
             '        "meow"', ""]
    body = ["    print(K%s)" % k, "    print(S%s)" % k, "    print(BITS%s)" % k, "    print(BIG%s)" % k,
            "    mut xs%s := List[any %s.Named]()" % (k, mod), "    xs%s.push(Dg%s(n: %d))" % (k, k, a),
            "    xs%s.push(Ct%s(n: %d))" % (k, k, rng.randint(0, 9)), "    for x in xs%s" % k,
            '        print("{x.name()} {x.shout()} {x.twice()}")', "    print(al%s.Named.twice(Ct%s(n: 1)))" % (k, k),
            "    c%s := al%s.wrap(%s.wrap(%d))" % (k, k, mod, a), "    print(c%s.get().get())" % k,
            '    print(al%s.Cell[str](v: "s").get())' % k]
    module = ["pub A := %d" % a, 'pub NAME := "m%s"' % k, "pub LIST := [1, 2, 3]", "pub MASK := A * 4 - 1", "",
              "pub trait Named", "    fn name(self) str", "    fn shout(self) str", '        "{self.name()}!"',
              "    fn twice(self) str", '        "{self.shout()}{self.shout()}"', "",
              "pub struct Cell[T]", "    pub v T", "", "pub fn wrap[T](v T) Cell[T]", "    Cell(v: v)", "",
              "pub fn Cell[T].get(self) T", "    self.v", ""]
    return decls, body, (mod, module)


def shape_generic_operators(rng, k):
    # Operator traits of a record used by a generic function bounded by
    # two of them, beside the same function over ints and floats.
    a, b = rng.randint(-5, 9), rng.randint(-5, 9)
    decls = ["struct Vv%s" % k, "    x int", "", "impl Add for Vv%s" % k, "    fn add(self, o Vv%s) Vv%s" % (k, k),
             "        Vv%s(x: self.x + o.x)" % k, "", "impl Mul for Vv%s" % k, "    fn mul(self, o Vv%s) Vv%s" % (k, k),
             "        Vv%s(x: self.x * o.x)" % k, "",
             "fn fold%s[T Add + Mul](xs List[T], z T) T" % k, "    mut t := z", "    for x in xs", "        t = t * x + x", "    t", ""]
    body = ["    print(fold%s([Vv%s(x: %d), Vv%s(x: %d)], Vv%s(x: 1)).x)" % (k, k, a, k, b, k),
            "    print(fold%s([%d, %d], 1))" % (k, a, b), "    print(fold%s([%d.5], 0.5))" % (k, a)]
    return decls, body


def shape_shadow_builtins(rng, k):
    # Parameters and locals named like built-in functions, methods and
    # standard modules, used beside the things they shadow elsewhere.
    n = rng.randint(0, 9)
    decls = ["fn cnt%s(len int, print str) int" % k, "    len + print.len()", "",
             "fn scale%s(time int, fs List[int]) List[int]" % k, "    [f * time for f in fs]", ""]
    body = ['    print(cnt%s(%d, "abc"))' % (k, n), "    print(scale%s(%d, [1, 2]))" % (k, n), '    fs := "sh%d"' % n,
            "    print(fs.len())", "    max := |a int, b int| if a > b then a else b", "    print(max(%d, %d))" % (n, rng.randint(0, 9)),
            "    print([3, 1].max() else 0)", "    len := %d" % n, '    print("x".len() + len)']
    return decls, body


def shape_any_one_name(rng, k):
    # Methods of one name on several types: a trait's method on each,
    # called through `any`, by the qualified form and from a generic
    # function, beside a type's own method of that name on another type.
    decls = ["trait Nm%s" % k, "    fn nm(self) str", "", "struct Ra%s" % k, "    v int", "", "struct Rb%s" % k, "    s str", "",
             "struct Rc%s" % k, "    v int", "",
             "impl Nm%s for Ra%s" % (k, k), "    fn nm(self) str", '        "a{v}"', "",
             "impl Nm%s for Rb%s" % (k, k), "    fn nm(self) str", '        "b{s}"', "",
             "fn Rc%s.nm(self) str" % k, '    "c{v}"', "",
             "fn all%s[T Nm%s](xs List[T]) str" % (k, k), "    [x.nm() for x in xs].join(\" \")", ""]
    body = ["    mut xs%s := List[any Nm%s]()" % (k, k), "    xs%s.push(Ra%s(v: %d))" % (k, k, rng.randint(0, 9)),
            '    xs%s.push(Rb%s(s: "q"))' % (k, k), "    print([x.nm() for x in xs%s])" % k,
            "    print(Nm%s.nm(Rb%s(s: \"z\")))" % (k, k), "    print(Rc%s(v: %d).nm())" % (k, rng.randint(0, 9)),
            "    print(all%s([Ra%s(v: 1), Ra%s(v: 2)]))" % (k, k, k)]
    return decls, body


def shape_module_generic_errors(rng, k):
    # A module's generic function that fails with the module's error,
    # called through the module's name and an alias with `?` and `else`,
    # over a module's generic enum whose variants hold values and closures.
    mod = "ev%s" % k
    n = rng.randint(1, 9)
    decls = ["use %s" % mod, "use %s as e%s" % (mod, k),
             "fn go%s(xs List[e%s.Step[int]]) int ! %s.Halt" % (k, k, mod), "    %s.run(xs, %d)? * 10" % (mod, n), "",
             "fn go_or%s(xs List[%s.Step[int]]) int" % (k, mod), "    e%s.run(xs, %d) else -1" % (k, n), ""]
    steps = ["e%s.Step.Map(f: |x int| x + %d)" % (k, n), "%s.Step[int].Keep(v: %d)" % (mod, rng.randint(0, 9)),
             "e%s.Step[int].Stop" % k]
    a = rng.sample(steps, rng.randint(1, 3))
    body = ["    print(go%s([%s]) else -2)" % (k, ", ".join(a)), "    print(go_or%s([%s]))" % (k, ", ".join(reversed(a))),
            "    r%s := go%s([%s.Step[int].Keep(v: %d), e%s.Step[int].Stop]) else h" % (k, k, mod, n, k),
            '        print("halt {h.at}")', "        return", "    print(r%s)" % k]
    module = ["pub enum Step[T]", "    Keep(v T)", "    Map(f fn(T) T)", "    Stop", "", "pub error struct Halt", "    pub at int", "",
              "pub fn run[T](steps List[Step[T]], start T) T ! Halt", "    mut v := start",
              "    for i, s in steps.enumerate()", "        match s", "            Step.Keep(x) => v = x",
              "            Step.Map(f) => v = f(v)", "            Step.Stop => return Halt(at: i)", "    v", ""]
    return decls, body, (mod, module)


def shape_closure_generics(rng, k):
    # Generic functions that capture their parameters in the literals they
    # give back, composed and kept in lists, and a failing literal bound to
    # a local before it is given where `fn(str) T ! E` is wanted.
    ty, val = rng.choice(SCALARS[:1] + SCALARS[2:3])
    decls = ["fn adder%s[T Add](x T) fn(T) T" % k, "    |y| x + y", "",
             "fn compose%s[A, B, C](f fn(A) B, g fn(B) C) fn(A) C" % k, "    |a| g(f(a))", "",
             "fn apply%s[T](fs List[fn(T) T], v T) T" % k, "    mut r := v", "    for f in fs", "        r = f(r)", "    r", "",
             "error enum Pe%s" % k, "    Bad(s str)", "    Neg(n int)", "",
             "fn parse%s(s str) int ! Pe%s" % (k, k), "    n := s.to_int() else return Pe%s.Bad(s: s)" % k,
             "    if n < 0", "        return Pe%s.Neg(n: n)" % k, "    n", "",
             "fn each%s[T](xs List[str], f fn(str) T ! Pe%s) List[str]" % (k, k), "    mut out := List[str]()",
             "    for x in xs", "        v := f(x) else e", '            out.push("{e}")', "            continue",
             '        out.push("{v}")', "    out", ""]
    m = rng.randint(2, 5)
    words = ", ".join('"%s"' % rng.choice(["1", "7", "x", "-3", "12"]) for _ in range(3))
    body = ["    a%s := adder%s(%s)" % (k, k, val(rng)), "    print(a%s(%s))" % (k, val(rng)),
            "    print(apply%s([adder%s(%s), a%s, |v %s| v * %s], %s))" % (k, k, val(rng), k, ty, val(rng), val(rng)),
            '    c%s := compose%s(|n int| n * %d, |n int| "n={n}")' % (k, k, m), "    print(c%s(%d))" % (k, rng.randint(0, 9)),
            "    f%s := |s str| parse%s(s)? * %d" % (k, k, m), "    print(each%s([%s], f%s))" % (k, words, k),
            "    g%s := |s str| parse%s(s)? + parse%s(s)?" % (k, k, k), "    print(each%s([%s], g%s))" % (k, words, k),
            "    print(f%s(%s) else -1)" % (k, words.split(", ")[0]),
            "    fn tw%s(s str) !int" % k, "        parse%s(s)? - %d" % (k, m), "    print(each%s([%s], tw%s))" % (k, words, k)]
    return decls, body


def shape_nested_generics(rng, k):
    # `Map[str, List[T?]]` built, filled and read by generic functions over
    # a record, and lists of optional lists.
    decls = ["struct Tg%s" % k, "    name str", "    n int", "",
             "fn group%s[T](xs List[T], key fn(T) str) Map[str, List[T?]]" % k, "    mut m := Map[str, List[T?]]()",
             "    for x in xs", "        g := key(x)", "        if not m.contains(g)", "            m[g] = []",
             "        m[g].push(x)", "        m[g].push(none)", "    m", "",
             "fn present%s[T](m Map[str, List[T?]]) int" % k, "    mut n := 0", "    for _, vs in m", "        for v in vs",
             "            if v != none", "                n += 1", "    n", ""]
    names = ['Tg%s(name: "%s", n: %d)' % (k, rng.choice("abc"), rng.randint(0, 9)) for _ in range(rng.randint(1, 4))]
    body = ["    g%s := group%s([%s], |t Tg%s| t.name)" % (k, k, ", ".join(names), k), "    print(present%s(g%s))" % (k, k),
            '    print((g%s.get("a") else [none])[0]?.n else -1)' % k,
            '    w%s := group%s(["apple", "avocado", "bean"], |s str| s.slice(0, 1))' % (k, k), "    print(w%s)" % k,
            "    d%s := [[[%d, 2], none], [[3]]]" % (k, rng.randint(0, 9)), "    print(d%s[0][0]?.len() else -1)" % k,
            "    print([x else [] for x in d%s[0]])" % k]
    return decls, body


def shape_any_fields(rng, k):
    # `any Trait` in a record's fields, lists, maps and tuples, a default
    # method taken by one impl and replaced by the other.
    decls = ["trait Sh%s" % k, "    fn area(self) float", "    fn name(self) str", '        "shape"', "",
             "struct Sq%s" % k, "    s float", "", "struct Ci%s" % k, "    r float", "",
             "impl Sh%s for Sq%s" % (k, k), "    fn area(self) float", "        self.s * self.s", "    fn name(self) str",
             '        "sq"', "", "impl Sh%s for Ci%s" % (k, k), "    fn area(self) float", "        3.0 * self.r * self.r", "",
             "struct Sc%s" % k, "    items List[any Sh%s]" % k, "    main any Sh%s" % k, "    named Map[str, any Sh%s]" % k, "",
             "fn Sc%s.total(self) float" % k, "    mut t := self.main.area()", "    for it in self.items", "        t += it.area()",
             "    t", ""]
    one = lambda: rng.choice(["Sq%s(s: %d.0)" % (k, rng.randint(1, 4)), "Ci%s(r: %d.5)" % (k, rng.randint(0, 3))])
    body = ['    sc%s := Sc%s(items: [%s, %s], main: %s, named: {"a": %s})' % (k, k, one(), one(), one(), one()),
            "    print(sc%s.total())" % k, '    print(sc%s.named["a"].name())' % k,
            "    mut all%s := sc%s.items" % (k, k), "    all%s.push(sc%s.main)" % (k, k),
            "    print([x.name() for x in all%s])" % k, "    mut ps%s := List[(int, any Sh%s)]()" % (k, k),
            "    ps%s.push((%d, %s))" % (k, rng.randint(0, 9), one()), "    for i, x in ps%s" % k,
            '        print("{i} {x.name()} {x.area()}")']
    return decls, body


def shape_guarded_payloads(rng, k):
    # Arms of enums with payloads under guards, a recursive enum read by a
    # generator that recurses, and a generic generator given a literal.
    decls = ["enum Tk%s" % k, "    Num(v int)", "    Word(s str)", "    Pair(a int, b int)", "    Many(xs List[int])", "    End", "",
             "enum Tr%s" % k, "    Leaf(v int)", "    Node(l Tr%s, r Tr%s)" % (k, k), "",
             "fn kind%s(t Tk%s) str" % (k, k), "    match t", '        Tk%s.Num(v) if v %% 2 == 0 => "even {v}"' % k,
             '        Tk%s.Num(v) => "odd {v}"' % k, '        Tk%s.Word(s) if s.len() > %d => "long {s}"' % (k, rng.randint(1, 3)),
             '        Tk%s.Word(s) => "short {s}"' % k, '        Tk%s.Pair(a, b) if a == b => "twin {a}"' % k,
             '        Tk%s.Pair(a, b) => "pair {a},{b}"' % k, '        Tk%s.Many(xs) if xs.len() == 0 => "none"' % k,
             '        Tk%s.Many(xs) => "many {xs.sum()}"' % k, '        Tk%s.End => "end"' % k, "",
             "fn toks%s(n int) Seq[Tk%s]" % (k, k), "    for i in 0..n", "        if i % 3 == 0", "            yield Tk%s.Num(i)" % k,
             "        elif i % 3 == 1", '            yield Tk%s.Word("w".repeat(i))' % k, "        else",
             "            yield Tk%s.Pair(a: i, b: i %% 4)" % k, "    yield Tk%s.Many([1, 2])" % k, "    yield Tk%s.End" % k, "",
             "fn leaves%s(t Tr%s) Seq[int]" % (k, k), "    match t", "        Tr%s.Leaf(v) => yield v" % k,
             "        Tr%s.Node(l, r) =>" % k, "            for v in leaves%s(l)" % k, "                yield v",
             "            for v in leaves%s(r)" % k, "                yield v", "",
             "fn keep%s[T](xs List[T], ok fn(T) bool) Seq[T]" % k, "    for x in xs", "        if ok(x)", "            yield x", ""]
    leaf = lambda: "Tr%s.Leaf(%d)" % (k, rng.randint(-3, 9))
    body = ["    for t in toks%s(%d)" % (k, rng.randint(0, 7)), "        print(kind%s(t))" % k,
            "    tr%s := Tr%s.Node(l: %s, r: Tr%s.Node(l: %s, r: %s))" % (k, k, leaf(), k, leaf(), leaf()),
            "    print([v for v in leaves%s(tr%s)])" % (k, k),
            "    print([x for x in keep%s([Tk%s.Num(1), Tk%s.End, Tk%s.Num(%d)], |t Tk%s| t != Tk%s.End)])" % (k, k, k, k, rng.randint(0, 9), k, k),
            '    mut q%s := keep%s(["a", "bb", "ccc"], |s str| s.len() != %d)' % (k, k, rng.randint(1, 3)),
            "    print(q%s.next())" % k, "    print(q%s.next())" % k]
    return decls, body


def shape_user_channels(rng, k):
    # Channels and tasks of records and enums holding records and maps, a
    # channel of tuples drained with `recv`, and results in a task group.
    decls = ["struct Jb%s" % k, "    id int", "    words List[str]", "",
             "struct Rs%s" % k, "    id int", "    tags Map[str, int]", "",
             "enum Ev%s" % k, "    Got(r Rs%s)" % k, "    Fail(id int, why str)", "    Done", "",
             "fn work%s(j Jb%s) Rs%s" % (k, k, k), "    mut m := Map[str, int]()", "    for w in j.words",
             "        m[w] = (m.get(w) else 0) + 1", "    Rs%s(id: j.id, tags: m)" % k, "",
             "fn prod%s(jobs List[Jb%s], out Channel[Ev%s])" % (k, k, k), "    for j in jobs", "        if j.words.len() == 0",
             '            out.send(Ev%s.Fail(id: j.id, why: "empty"))' % k, "        else",
             "            out.send(Ev%s.Got(work%s(j)))" % (k, k), "    out.send(Ev%s.Done)" % k, "    out.close()", "",
             "fn pairs%s(c Channel[(Jb%s, int)], n int)" % (k, k), "    for i in 0..n", "        c.send((Jb%s(id: i, words: []), i * 2))" % k,
             "    c.close()", ""]
    jobs = ", ".join('Jb%s(id: %d, words: [%s])' % (k, i, ", ".join('"%s"' % rng.choice("ab") for _ in range(rng.randint(0, 3))))
                     for i in range(rng.randint(1, 4)))
    n = rng.randint(0, 3)
    body = ["    jobs%s := [%s]" % (k, jobs), "    ch%s := Channel[Ev%s](%d)" % (k, k, rng.randint(1, 4)),
            "    t%s := spawn prod%s(jobs%s, ch%s)" % (k, k, k, k), "    for ev in ch%s" % k, "        match ev",
            '            Ev%s.Got(r) => print("{r.id}: {r.tags}")' % k, '            Ev%s.Fail(id, why) => print("{id} {why}")' % k,
            '            Ev%s.Done => print("done")' % k, "    t%s.wait() else e" % k, '        print("trapped")',
            "    mut g%s := TaskGroup[Rs%s]()" % (k, k), "    for j in jobs%s" % k, "        g%s.add(spawn work%s(j))" % (k, k),
            "    print([r.tags.len() for r in (g%s.wait_all() else [])])" % k,
            "    pc%s := Channel[(Jb%s, int)](%d)" % (k, k, n + 1), "    tp%s := spawn pairs%s(pc%s, %d)" % (k, k, k, n),
            "    while true", "        p := pc%s.recv() else break" % k, '        print("{p.0.id} {p.1}")',
            "    tp%s.wait() else e" % k, '        print("trapped")']
    return decls, body


def shape_module_generic_types(rng, k):
    # A module whose generic records and enums another module of the
    # program builds on, both used by the program.
    geo, store = "gg%s" % k, "st%s" % k
    ty, val = rng.choice(SCALARS[:3])
    geo_mod = ["pub struct Bx[T]", "    pub v T", "    pub label str", "",
               "pub fn Bx.map[U](self, f fn(T) U) Bx[U]", "    Bx[U](v: f(self.v), label: self.label)", "",
               "pub fn boxed[T](v T) Bx[T]", '    Bx[T](v: v, label: "b")', "",
               "pub enum May[T]", "    Just(v T)", "    Nothing", "",
               "pub fn May.or(self, d T) T", "    match self", "        May.Just(v) => v", "        May.Nothing => d", ""]
    store_mod = ["use %s" % geo, "", "pub struct Shelf[T]", "    pub items List[%s.Bx[T]]" % geo,
                 "    pub by_name Map[str, %s.Bx[T]]" % geo, "",
                 "pub fn Shelf.put(mut self, name str, v T)", "    b := %s.boxed(v)" % geo, "    self.items.push(b)",
                 "    self.by_name[name] = b", "",
                 "pub fn Shelf.find(self, name str) %s.May[T]" % geo,
                 "    b := self.by_name.get(name) else return %s.May[T].Nothing" % geo, "    %s.May[T].Just(b.v)" % geo, "",
                 "pub fn empty[T]() Shelf[T]", "    Shelf[T](items: [], by_name: Map[str, %s.Bx[T]]())" % geo, ""]
    d = val(rng)
    body = ["    mut s%s := %s.empty[%s]()" % (k, store, ty), '    s%s.put("a", %s)' % (k, val(rng)),
            '    s%s.put("b", %s)' % (k, val(rng)), '    print(s%s.find("a").or(%s))' % (k, d),
            '    print(s%s.find("%s").or(%s))' % (k, rng.choice("abz"), d),
            '    print(s%s.items[%d].map(|x %s| "n{x}").v)' % (k, rng.randint(0, 1), ty),
            '    match s%s.find("b")' % k, '        %s.May.Just(v) => print("just {v}")' % geo,
            '        %s.May.Nothing => print("nothing")' % geo, "    print([x.v for x in [%s.boxed(%s), %s.boxed(%s)]])" % (geo, val(rng), geo, val(rng))]
    return ["use %s" % geo, "use %s" % store], body, [(geo, geo_mod), (store, store_mod)]


def shape_nested_json(rng, k):
    # Derived `to_json` and `from_json` of records holding records,
    # optionals, lists of lists, maps and enums with payloads, read back.
    decls = ["enum Rl%s" % k, "    Admin", "    Guest(level int)", "",
             "struct Ad%s" % k, "    city str", "    zip str?", "",
             "struct Us%s" % k, "    name str", "    addr Ad%s" % k, "    prev List[Ad%s]" % (k), "    scores Map[str, float]",
             "    best Ad%s?" % k, "    grid List[List[int?]]", "    role Rl%s" % k, "",
             "impl ToJson for Ad%s" % k, "impl FromJson for Ad%s" % k, "impl ToJson for Rl%s" % k, "impl FromJson for Rl%s" % k,
             "impl ToJson for Us%s" % k, "impl FromJson for Us%s" % k, "",
             "fn round%s(u Us%s) str" % (k, k), "    t := u.to_json().to_text()", '    j := parse_json(t) else return "bad text"',
             '    b := Us%s.from_json(j) else e' % k, '        return "bad {e}"', '    "{b.to_json().to_text() == t} {b.role} {b.grid}"', ""]
    zip_ = lambda: rng.choice(["none", '"%d"' % rng.randint(0, 99)])
    role = rng.choice(["Rl%s.Admin" % k, "Rl%s.Guest(level: %d)" % (k, rng.randint(0, 9))])
    best = rng.choice(["none", 'Ad%s(city: "b", zip: %s)' % (k, zip_())])
    body = ['    u%s := Us%s(name: "n", addr: Ad%s(city: "c", zip: %s), prev: [Ad%s(city: "p", zip: %s)], scores: {"m": %d.5},'
            ' best: %s, grid: [[%d, none], []], role: %s)' % (k, k, k, zip_(), k, zip_(), rng.randint(0, 9), best, rng.randint(0, 9), role),
            "    print(u%s.to_json().to_text())" % k, "    print(round%s(u%s))" % (k, k),
            '    print(round%s(Us%s.from_json(parse_json("\\{\\"name\\": 3}") else Json.Null) else u%s))' % (k, k, k)]
    return decls, body


def shape_const_tables(rng, k):
    # Module constants that are tables: lists of tuples, maps, records,
    # enums, sets and values computed from them, read and printed.
    decls = ["enum Cl%s" % k, "    Red", "    Green", "", "struct Pt%s" % k, "    x int", "    y float", "    tags List[str]", "    o int?", "",
             'TAB%s := [("one", %d), ("two", %d)]' % (k, rng.randint(0, 9), rng.randint(0, 9)),
             'NAMES%s := {"a": %d, "b": %d}' % (k, rng.randint(0, 9), rng.randint(0, 9)),
             'ORG%s := Pt%s(x: %d, y: 0.5, tags: ["t"], o: none)' % (k, k, rng.randint(0, 9)),
             "COLS%s := [Cl%s.Red, Cl%s.Green]" % (k, k, k), "GRID%s := [[1, 2], [%d]]" % (k, rng.randint(0, 9)),
             "SET%s := {1, 2, %d}" % (k, rng.randint(3, 9)), "LIM%s := TAB%s.len() * %d" % (k, k, rng.randint(1, 9)),
             "THIRD%s := 1.0 / 3.0" % k, ""]
    body = ["    print(TAB%s)" % k, "    print(NAMES%s)" % k, "    print(ORG%s)" % k, "    print(COLS%s)" % k,
            "    print(GRID%s[%d])" % (k, rng.randint(0, 1)), "    print(SET%s.len())" % k, "    print(LIM%s)" % k,
            "    print(THIRD%s)" % k, "    for w, n in TAB%s" % k, '        print("{w}={n}")',
            '    print("{ORG%s} {ORG%s.o} {COLS%s[0]} {NAMES%s} {TAB%s[0]} {GRID%s}")' % (k, k, k, k, k, k)]
    return decls, body


def shape_format_all(rng, k):
    # Interpolation of each kind of value: records with optionals and
    # lists, enums with payloads, tuples, maps of lists, sized integers and
    # floats, characters, nested optionals, with format specs.
    decls = ["enum Sv%s" % k, "    C(r float)", "    R(w int, h int)", "    E", "",
             "struct Rc%s" % k, "    name str", "    o int?", "    v Sv%s" % k, "    xs List[float]", ""]
    rec = 'Rc%s(name: "q\\"%d", o: %s, v: Sv%s.R(w: %d, h: 2), xs: [%d.5, 1e-7])' % (
        k, rng.randint(0, 9), rng.choice(["none", str(rng.randint(-9, 9))]), k, rng.randint(0, 9), rng.randint(0, 9))
    body = ["    r%s := %s" % (k, rec), '    print("{r%s}")' % k, '    print("{r%s.o} {r%s.v} {r%s.xs}")' % (k, k, k),
            '    print("{[Sv%s.C(%d.0), Sv%s.E]} {(1, "a", %d.5, true)}")' % (k, rng.randint(0, 9), k, rng.randint(0, 9)),
            '    m%s := {"k": [1, %d]}' % (k, rng.randint(0, 9)), '    print("{m%s} {m%s.get("z")} {m%s.get("k")}")' % (k, k, k),
            "    b%s := %d.to_u8()" % (k, rng.randint(0, 255)), "    n%s := (%d).to_i16()" % (k, rng.randint(-999, 999)),
            '    print("{b%s} {n%s} {\'c\'} {%d:>5}|{%d.14159:.2}|{%d:x}")' % (k, k, rng.randint(-99, 99), rng.randint(0, 9), rng.randint(0, 999)),
            '    print("{[[none, 1], [%d]]} {Map[str, List[int?]]()}")' % rng.randint(0, 9)]
    return decls, body


def shape_curried(rng, k):
    # Literals that give back literals, three deep, kept in a list and a
    # map, a captured `mut` counter read after, and a named function's
    # literal fed to one.
    n = rng.randint(1, 9)
    op = rng.choice(["+", "*", "-"])
    decls = ["fn scale%s(n int) fn(int) int" % k, "    |a| a %s n" % op, "",
             "fn lift%s(f fn(int) int, g fn(int) int) fn(int) int" % k, "    |x| g(f(x))", ""]
    body = ["    c%s := |n int| |a int| |b int| scale%s(n)(a) + b" % (k, k), "    print(c%s(%d)(%d)(%d))" % (k, n, rng.randint(0, 9), rng.randint(0, 9)),
            "    h%s := c%s(%d)" % (k, k, rng.randint(0, 9)), "    hs%s := [h%s(1), h%s(%d), c%s(2)(2)]" % (k, k, k, rng.randint(0, 9), k),
            "    print([f(%d) for f in hs%s])" % (rng.randint(0, 9), k),
            "    mut seen%s := 0" % k, "    tick%s := |x int| |y int| x * y + seen%s" % (k, k), "    seen%s += %d" % (k, n),
            "    print(tick%s(2)(3))" % k, "    print(seen%s)" % k,
            '    fm%s := {"a": lift%s(scale%s(2), h%s(0)), "b": |x int| x}' % (k, k, k, k),
            '    print(fm%s["a"](%d) + fm%s["b"](1))' % (k, rng.randint(0, 9), k)]
    return decls, body


def shape_map_records(rng, k):
    # Optionals of records in maps, lists of records in maps changed in
    # place through an index, and optional chains read through `get`.
    decls = ["struct Pe%s" % k, "    name str", "    age int", "    pets List[str]", "",
             "fn oldest%s(m Map[str, Pe%s?]) str" % (k, k), '    mut best := ""', "    mut top := -1", "    for key, v in m",
             "        p := v else continue", "        if p.age > top", "            top = p.age", "            best = key",
             "    best", ""]
    ages = [rng.randint(0, 60) for _ in range(3)]
    body = ["    mut m%s := Map[str, Pe%s?]()" % (k, k)]
    body += ['    m%s["%s"] = Pe%s(name: "%s", age: %d, pets: [])' % (k, c, k, c.upper(), a) for c, a in zip("abc", ages)]
    body += ['    m%s["%s"] = none' % (k, rng.choice("abcd")), "    print(oldest%s(m%s))" % (k, k),
             '    print((m%s.get("%s") else none)?.name else "gone")' % (k, rng.choice("abcd")),
             '    print((m%s.get("a") else none)?.pets.len() else -1)' % k,
             "    mut g%s := Map[str, List[Pe%s]]()" % (k, k), '    g%s["x"] = [Pe%s(name: "q", age: %d, pets: ["cat"])]' % (k, k, ages[0]),
             '    g%s["x"][0].age += %d' % (k, rng.randint(1, 9)), '    g%s["x"][0].pets.push("dog")' % k,
             '    g%s["x"].push(Pe%s(name: "r", age: 1, pets: []))' % (k, k),
             '    print("{g%s["x"].len()} {g%s["x"][0].age} {g%s["x"][0].pets} {g%s.get("y")?.len() else 0}")' % (k, k, k, k)]
    return decls, body


def shape_record_payloads(rng, k):
    # Enums whose payloads are records, matched with guards that read the
    # records' fields and methods, nested in an optional and in a list.
    lim = rng.randint(1, 6)
    decls = ["struct Po%s" % k, "    x int", "    y int", "", "fn Po%s.norm(self) int" % k, "    self.x.abs() + self.y.abs()", "",
             "enum Sh%s" % k, "    Dot(p Po%s)" % k, "    Seg(a Po%s, b Po%s)" % (k, k), "    Poly(ps List[Po%s])" % k, "    Blank", "",
             "fn say%s(s Sh%s) str" % (k, k), "    match s", '        Sh%s.Dot(p) if p.norm() > %d => "far {p.x}"' % (k, lim),
             '        Sh%s.Dot(p) => "near {p}"' % k, '        Sh%s.Seg(a, b) if a == b => "point {a.norm()}"' % k,
             '        Sh%s.Seg(a, b) if a.x < b.x => "right {b.x - a.x}"' % k, '        Sh%s.Seg(_, b) => "left {b.y}"' % k,
             '        Sh%s.Poly(ps) if ps.len() > %d => "big {ps.len()}"' % (k, rng.randint(1, 3)),
             '        Sh%s.Poly(ps) => "small {[p.norm() for p in ps]}"' % k, '        Sh%s.Blank => "blank"' % k, ""]
    po = lambda: "Po%s(x: %d, y: %d)" % (k, rng.randint(-5, 5), rng.randint(-5, 5))
    shapes = ["Sh%s.Dot(%s)" % (k, po()), "Sh%s.Seg(a: %s, b: %s)" % (k, po(), po()),
              "Sh%s.Poly([%s, %s])" % (k, po(), po()), "Sh%s.Blank" % k, "Sh%s.Dot(p: %s)" % (k, po())]
    rng.shuffle(shapes)
    body = ["    for s in [%s]" % ", ".join(shapes[:3]), "        print(say%s(s))" % k,
            "    o%s := [%s, none][%d]" % (k, shapes[3], rng.randint(0, 1)),
            "    if o%s != none" % k, "        print(say%s(o%s else Sh%s.Blank))" % (k, k, k),
            "    match (o%s else Sh%s.Blank)" % (k, k), "        Sh%s.Dot(p) if p.x > 0 => print(p.x)" % k,
            "        _ => print(\"other\")"]
    return decls, body


def shape_nested_mut(rng, k):
    # `for mut` over lists of lists and lists of records holding lists,
    # and `with` over a Mutex of such a list changed by tasks.
    m = rng.randint(2, 5)
    decls = ["struct Rw%s" % k, "    cells List[int]", "    tag str", "",
             "fn grow%s(box Mutex[List[Rw%s]], i int)" % (k, k), "    with box as mut rows", "        for mut r in rows",
             "            r.cells.push(i)", "        rows.push(Rw%s(cells: [i], tag: \"t{i}\"))" % k, ""]
    body = ["    mut g%s := [[%d, 1], [], [2]]" % (k, rng.randint(0, 9)), "    for mut row in g%s" % k, "        for mut c in row",
            "            c *= %d" % m, "        row.push(row.len())", "    print(g%s)" % k,
            "    mut rs%s := [Rw%s(cells: [1], tag: \"a\"), Rw%s(cells: [], tag: \"b\")]" % (k, k, k),
            "    for mut r in rs%s" % k, "        for mut c in r.cells", "            c += %d" % m, '        r.tag = "{r.tag}!"',
            "    print(rs%s)" % k, "    bx%s := Mutex[List[Rw%s]]([])" % (k, k),
            "    for i in 0..%d" % rng.randint(1, 3), "        grow%s(bx%s, i)" % (k, k),
            "    with bx%s as mut rows" % k, "        print([r.cells.len() for r in rows])",
            "    t%s := spawn grow%s(bx%s, 9)" % (k, k, k), "    t%s.wait() else return" % k,
            "    print(bx%s.get().len())" % k]
    return decls, body


def shape_generic_tuples(rng, k):
    # Generic functions whose results are tuples, lists of tuples and
    # optional tuples, taken apart by `a, b :=` and in loops.
    ty, val = rng.choice(SCALARS[:3])
    decls = ["fn split%s[T](xs List[T], ok fn(T) bool) (List[T], List[T])" % k, "    mut a := List[T]()", "    mut b := List[T]()",
             "    for x in xs", "        if ok(x)", "            a.push(x)", "        else", "            b.push(x)", "    (a, b)", "",
             "fn tag%s[T, U](xs List[T], f fn(T) U) List[(T, U)]" % k, "    [(x, f(x)) for x in xs]", "",
             "fn ends%s[T](xs List[T]) (T, T)?" % k, "    if xs.len() == 0", "        return none", "    (xs[0], xs[xs.len() - 1])", "",
             "fn swap%s[A, B](p (A, B)) (B, A)" % k, "    (p.1, p.0)", ""]
    xs = ", ".join(val(rng) for _ in range(rng.randint(0, 4)))
    body = ["    xs%s := [%s]" % (k, ", ".join([val(rng)] + ([xs] if xs else []))),
            "    a%s, b%s := split%s(xs%s, |x %s| x == %s)" % (k, k, k, k, ty, val(rng)), '    print("{a%s} {b%s}")' % (k, k),
            "    print(tag%s(xs%s, |x %s| \"<{x}>\"))" % (k, k, ty),
            "    for x, n in tag%s(xs%s, |x %s| %d)" % (k, k, ty, rng.randint(0, 9)), '        print("{x}:{n}")',
            "    print(ends%s(xs%s))" % (k, k), "    print(ends%s(List[int]()))" % k,
            "    p%s := ends%s(xs%s) else return" % (k, k, k), "    print(swap%s(p%s))" % (k, k),
            "    q%s, r%s := swap%s((%d, xs%s))" % (k, k, k, rng.randint(0, 9), k), '    print("{q%s.len()} {r%s}")' % (k, k)]
    return decls, body


def shape_task_errors(rng, k):
    # Errors that pass through closures given to failing functions run as
    # tasks, matched by variant with a record payload, and through a
    # task group.
    lim = rng.randint(1, 4)
    decls = ["struct Wh%s" % k, "    at int", "    why str", "",
             "error enum Fe%s" % k, "    Small(n int)", "    Odd(w Wh%s)" % k, "",
             "fn chk%s(n int) int ! Fe%s" % (k, k), "    if n < %d" % lim, "        return Fe%s.Small(n: n)" % k,
             "    if n % 2 == 1", '        return Fe%s.Odd(w: Wh%s(at: n, why: "odd"))' % (k, k), "    n * 10", "",
             "fn work%s(xs List[int], f fn(int) int ! Fe%s) int ! Fe%s" % (k, k, k), "    mut t := 0", "    for x in xs",
             "        t += f(x)?", "    t", "",
             "fn tell%s(e Fe%s) str" % (k, k), "    match e", '        Fe%s.Small(n) => "small {n}"' % k,
             '        Fe%s.Odd(w) => "{w.why} at {w.at}"' % k, "",
             "fn safe%s(n int) int?" % k, "    work%s([n, n + 1], chk%s) else return none" % (k, k), ""]
    xs = lambda: "[%s]" % ", ".join(str(rng.randint(0, 8)) for _ in range(rng.randint(1, 3)))
    body = ["    t%s := spawn work%s(%s, chk%s)" % (k, k, xs(), k), "    print(t%s.wait() else -1)" % k,
            "    u%s := spawn work%s(%s, |x| chk%s(x)? + 1)" % (k, k, xs(), k), "    r%s := u%s.wait() else e" % (k, k),
            "        match e", "            Fe%s => print(tell%s(e))" % (k, k), '            Trapped => print("trapped")', "        -2",
            "    print(r%s)" % k, "    f%s := |n int| work%s([n, n + 2], chk%s)" % (k, k, k),
            "    print(f%s(%d) else -3)" % (k, rng.randint(0, 6)),
            "    mut g%s := TaskGroup[int?]()" % k, "    for i in 0..%d" % rng.randint(1, 4), "        g%s.add(spawn safe%s(i * 2))" % (k, k),
            "    print(g%s.wait_all() else [])" % k]
    return decls, body


def shape_distinct_values(rng, k):
    # Distinct types over scalars kept in records, maps, lists and
    # generic functions, converted back and compared.
    base, val = rng.choice([("int", lambda r: str(r.randint(-9, 99))), ("str", lambda r: '"u%d"' % r.randint(0, 9)),
                            ("float", lambda r: "%d.5" % r.randint(0, 9))])
    decls = ["type Dv%s = %s" % (k, base), "", "struct Hd%s" % k, "    v Dv%s" % k, "    all List[Dv%s]" % k, "",
             "fn big%s[T Ord](xs List[T]) T?" % k, "    mut best := xs.get(0) else return none", "    for x in xs",
             "        if x > best", "            best = x", "    best", ""]
    vs = [val(rng) for _ in range(3)]
    body = ["    h%s := Hd%s(v: Dv%s(%s), all: [%s])" % (k, k, k, vs[0], ", ".join("Dv%s(%s)" % (k, v) for v in vs)),
            "    print(%s(h%s.v))" % (base, k), "    b%s := big%s(h%s.all) else Dv%s(%s)" % (k, k, k, k, vs[1]),
            "    print(%s(b%s))" % (base, k), "    print(h%s.v == Dv%s(%s))" % (k, k, vs[rng.randint(0, 2)]),
            "    mut mv%s := Map[str, Dv%s]()" % (k, k), '    mv%s["a"] = h%s.v' % (k, k),
            '    print(%s(mv%s.get("a") else Dv%s.default()))' % (base, k, k),
            "    print([%s(x) for x in h%s.all])" % (base, k)]
    return decls, body


def shape_module_collections(rng, k):
    # A module's constants of collection types (maps of lists, sets,
    # lists of tuples and records), read through the module and an alias,
    # iterated and given to the module's own functions.
    mod = "cc%s" % k
    alias = rng.choice(["", "ca%s" % k])
    name = alias or mod
    module = ["pub struct Un%s" % k, "    pub name str", "    pub f float", "",
              'pub UNITS := [Un%s(name: "m", f: 1.0), Un%s(name: "km", f: 1000.0)]' % (k, k),
              'pub BY := {"a": [1, %d], "b": []}' % rng.randint(0, 9), "pub SEEN := {%d, 4, 5}" % rng.choice([1, 3, 7]),
              'pub PAIRS := [(1, "one"), (%d, "two")]' % rng.randint(2, 9), "COUNT := BY.len()", "",
              "pub fn total() int", "    mut t := COUNT", "    for _, vs in BY", "        t += vs.sum()", "    t", "",
              "pub fn unit(n str) float", "    for u in UNITS", "        if u.name == n", "            return u.f", "    0.0", ""]
    body = ["    print(%s.total())" % name, '    print(%s.unit("%s"))' % (name, rng.choice(["m", "km", "x"])),
            '    print(%s.BY["a"])' % name, "    print(%s.SEEN.contains(%d))" % (name, rng.randint(3, 6)),
            "    for n, w in %s.PAIRS" % name, '        print("{n} {w}")', "    print([u.name for u in %s.UNITS])" % name,
            '    print("{%s.UNITS[0]} {%s.BY.get("z") else []}")' % (name, name)]
    use = ["use %s as %s" % (mod, alias)] if alias else ["use %s" % mod]
    return use, body, (mod, module)


def shape_labelled_nested(rng, k):
    # Labelled loops over nested lists and maps, left from the inner
    # loop with `break` and `continue` to the outer one, one in a `for mut`.
    stop = rng.randint(0, 9)
    decls = ["fn find%s(grid List[List[int]], want int) (int, int)?" % k, "    mut at := (-1, -1)", "    rows: for i, row in grid.enumerate()",
             "        for j, v in row.enumerate()", "            if v < 0", "                continue rows", "            if v == want",
             "                at = (i, j)", "                break rows", "    if at.0 < 0", "        return none", "    at", ""]
    grid = "[[0], %s]" % ", ".join("[%s]" % ", ".join(str(rng.randint(-2, 9)) for _ in range(rng.randint(0, 3))) for _ in range(2))
    body = ["    g%s := %s" % (k, grid), "    print(find%s(g%s, %d))" % (k, k, stop), "    mut h%s := g%s" % (k, k),
            "    outer%s: for mut row in h%s" % (k, k), "        for mut v in row", "            if v == %d" % stop,
            "                break outer%s" % k, "            v += 100", "    print(h%s)" % k,
            '    m%s := {"a": [1, 2], "b": [%d]}' % (k, stop), "    mut n%s := 0" % k, "    keys%s: for key, vs in m%s" % (k, k),
            "        for v in vs", "            if v == %d" % stop, "                continue keys%s" % k, "            n%s += v" % k,
            "    print(n%s)" % k]
    return decls, body


def shape_method_interp(rng, k):
    # Interpolations whose holes call methods, index maps with quoted
    # keys, hold comprehensions, fallbacks and format specs on method
    # results.
    w = rng.choice(["ab", "Hello", "x y z"])
    decls = ["struct Nm%s" % k, "    first str", "    rest List[str]", "",
             "fn Nm%s.full(self) str" % k, '    [self.first].concat(self.rest).join(" ")', "",
             "fn Nm%s.initials(self) List[str]" % k, "    [s.slice(0, 1) for s in [self.first].concat(self.rest)]", ""]
    body = ['    n%s := Nm%s(first: "%s", rest: ["b", "cd"])' % (k, k, w), '    print("{n%s.full().to_upper()}|{n%s.initials()}")' % (k, k),
            '    print("{n%s.full().len():>%d}|{n%s.rest.map(|s str| s.len()).sum()}")' % (k, rng.randint(1, 9), k),
            '    m%s := {"k": n%s}' % (k, k), '    print("{m%s["k"].first} {(m%s.get("z") else n%s).rest.len()}")' % (k, k, k),
            '    print("{[x.len() * 2 for x in n%s.rest if x != "b"]} {n%s.first.contains("l")}")' % (k, k),
            '    print("{n%s.full().split(" ").len() + %d} {"{n%s.first}!".len()}")' % (k, rng.randint(0, 9), k),
            '    print("{%d.5.to_str().len()} {n%s.rest.get(%d) else "-"}")' % (rng.randint(0, 9), k, rng.randint(0, 3))]
    return decls, body


def shape_bounded_defaults(rng, k):
    # A trait whose default methods call each other and take literals,
    # implemented for a generic struct under a bound and for a record that
    # replaces one default, used through bounded generics.
    n = rng.randint(0, 6)
    decls = ["trait Bg%s" % k, "    fn items(self) List[int]", "    fn total(self) int", "        self.items().sum()",
             "    fn keep(self, f fn(int) bool) List[int]", "        [x for x in self.items() if f(x)]",
             "    fn above(self, n int) List[int]", "        self.keep(|x| x > n)", "",
             "trait Nm%s" % k, "    fn num(self) int", "", "impl Nm%s for int" % k, "    fn num(self) int", "        self", "",
             "struct Bx%s[T]" % k, "    xs List[T]", "    w int", "",
             "impl Bg%s for Bx%s[T Nm%s]" % (k, k, k), "    fn items(self) List[int]", "        [x.num() + self.w for x in self.xs]", "",
             "struct Tw%s" % k, "    a int", "    b int", "",
             "impl Bg%s for Tw%s" % (k, k), "    fn items(self) List[int]", "        [self.a, self.b]",
             "    fn total(self) int", "        self.a * self.b", "",
             "fn rep%s[T Bg%s](b T, n int) str" % (k, k), '    "{b.total()} {b.above(n)}"', "",
             "fn tot%s[T Bg%s](bs List[T]) List[int]" % (k, k), "    [b.total() for b in bs]", ""]
    xs = ", ".join(str(rng.randint(-3, 9)) for _ in range(rng.randint(0, 3)))
    body = ["    print(rep%s(Bx%s[int](xs: [%s], w: %d), %d))" % (k, k, xs, rng.randint(0, 3), n),
            "    print(rep%s(Tw%s(a: %d, b: %d), %d))" % (k, k, rng.randint(0, 9), rng.randint(0, 9), n),
            "    print(tot%s([Tw%s(a: 1, b: 2), Tw%s(a: %d, b: 5)]))" % (k, k, k, rng.randint(0, 9)),
            "    print(tot%s([Bx%s[int](xs: [%s], w: 1)]))" % (k, k, xs)]
    return decls, body


def shape_optional_equality(rng, k):
    # Values compared with optionals one and two `?` deeper (a map of
    # optionals gives `T??` from `get`), as `==` and `!=`, in conditions and
    # in interpolation.
    ty, val = rng.choice(SCALARS[:3])
    a, b = val(rng), val(rng)
    decls = ["fn same%s(m Map[str, %s?], key str, v %s) bool" % (k, ty, ty), "    m.get(key) == v", ""]
    body = ["    mut m%s := Map[str, %s?]()" % (k, ty), '    m%s["a"] = %s' % (k, a), '    m%s["n"] = none' % k,
            '    print("{m%s.get("a") == %s} {m%s.get("a") != %s} {m%s.get("n") == %s} {m%s.get("z") != %s}")' % (k, a, k, b, k, a, k, b),
            '    print(same%s(m%s, "%s", %s))' % (k, k, rng.choice("anz"), rng.choice([a, b])),
            "    o%s := [%s].get(%d)" % (k, a, rng.randint(0, 1)), "    if o%s == %s" % (k, b), '        print("eq")',
            '    print([m%s["a"]].get(0) == m%s.get("a"))' % (k, k)]
    return decls, body


SIZED_KINDS = [("i8", 5, 20), ("u8", 5, 50), ("i16", 5, 3000), ("u16", 5, 9000), ("i32", 5, 99999),
               ("u32", 5, 99999), ("u64", 5, 99999), ("f32", 1, 40), ("float", 1, 40)]


def shape_sized_literals(rng, k):
    # A sized integer or float beside literals in every operator, on either
    # side, in compound assignments, beside an optional of it, and given
    # where it or an optional of it is wanted.
    kind, lo, hi = rng.choice(SIZED_KINDS)
    ints = not kind.startswith("f")
    signed = kind[0] in "if"
    x, y = rng.randint(lo, hi), rng.randint(1, 4)
    lit = lambda: str(rng.randint(1, 4)) + ("" if ints or rng.random() < 0.5 else ".5")
    ops = ["x + %s" % lit(), "%s + x" % lit(), "x - %s" % lit(), "x * %s" % lit(), "%s * x" % lit(), "x / %s" % lit(),
           "(x + y) * %s" % lit(), "%s - y" % (x + 10)]
    # Bit operators are `int`'s alone.
    ops += ["x %% %d" % y, "%d %% y" % rng.randint(1, 99)] if ints else []
    ops += ["-x + %s" % lit(), "%s - x" % lit(), "x * -%s" % lit()] if signed else []
    cmps = ["x < %s" % lit(), "%s < x" % lit(), "x == %d" % x, "%d == x" % x, "x != %s" % lit(), "%s >= y" % lit(),
            "o == %d" % x, "%d != o" % rng.randint(0, 3)]
    decls = ["fn ops%s(x %s, y %s) List[str]" % (k, kind, kind), "    o := [x].get(%d)" % rng.randint(0, 1),
             "    mut out := List[str]()"]
    decls += ['    out.push("{%s}")' % e for e in rng.sample(ops, min(len(ops), rng.randint(4, 8)))]
    decls += ['    out.push("{%s}")' % " ".join("{%s}" % c for c in rng.sample(cmps, 4))[1:-1]]
    decls += ["    mut z := x", "    z += %s" % lit(), "    z *= %s" % lit(), "    z -= %s" % lit(), '    out.push("{z}")',
              "    if x > %s and %s <= x" % (lit(), lit()), '        out.push("big")', "    out", "",
              "fn pick%s(a %s?, b %s) %s" % (k, kind, kind, kind), "    a else b", ""]
    body = ["    print(ops%s(%d, %d))" % (k, x, y), "    print(pick%s(%d, %s))" % (k, rng.randint(1, 9), lit()),
            "    print(pick%s(none, %s))" % (k, lit()), "    print([ops%s(%d, 1).len(), %d])" % (k, lo, hi)]
    return decls, body


def shape_optional_mix(rng, k):
    # Values and optionals of their type in one list literal in any order,
    # `mut x := none` given where an optional is wanted before it is
    # assigned, a generic function that lists a value and an optional, and a
    # bare number given where an optional sized one is wanted.
    ty, val = rng.choice(SCALARS[:3] + [("u8", lambda r: "%d.to_u8()" % r.randint(0, 255))])
    bare = str(rng.randint(0, 255)) if ty == "u8" else val(rng)
    order = rng.sample(["a%s" % k, "o%s" % k, "n%s" % k, "none"], rng.randint(2, 4))
    if order == ["none"] * len(order) or set(order) <= {"none", "n%s" % k}:
        order.append("a%s" % k)
    decls = ["struct Hd%s" % k, "    v %s?" % ty, "    w int", "",
             "fn both%s[T](a T, b T?) List[T?]" % k, "    [a, b]", "",
             "fn tell%s(v %s?) str" % (k, ty), "    if x := v", '        return "some {x}"', '    "none"', ""]
    body = ["    a%s := %s" % (k, val(rng)), "    o%s := [a%s].get(%d)" % (k, k, rng.randint(0, 1)),
            "    n%s := [a%s].get(5)" % (k, k), "    l%s := [%s]" % (k, ", ".join(order)),
            "    print(l%s.len())" % k, "    for v in l%s" % k, "        print(tell%s(v))" % k,
            "    print(both%s(a%s, o%s))" % (k, k, k), "    print(both%s(%d, none))" % (k, rng.randint(0, 9)),
            "    mut p%s := none" % k, "    print(tell%s(p%s))" % (k, k), "    h%s := Hd%s(v: p%s, w: 1)" % (k, k, k),
            "    p%s = a%s" % (k, k), '    print("{tell%s(p%s)} {tell%s(h%s.v)}")' % (k, k, k, k),
            "    print(tell%s(%s))" % (k, bare)]
    return decls, body


def shape_generic_text_fail(rng, k):
    # Methods and functions of generic code that fail with text, the text a
    # literal, a local, a field, a call or a list's join, instantiated with
    # `str` and with `int`, handled by `else` and passed on by `?`.
    form = rng.choice(['"none at {i}"', "msg", "self.label", "why%s(i)" % k, '["no", "{i}"].join(" ")'])
    decls = ["struct Bg%s[T]" % k, "    xs List[T]", "    label str", "",
             "fn why%s(i int) str" % k, '    "why {i}"', "",
             "fn Bg%s.at(self, i int) T ! str" % k, "    if i >= self.xs.len()", '        msg := "past {i}"',
             "        return %s" % form, "    self.xs[i]", "",
             "fn Bg%s.two(self, i int) (T, T) ! str" % k, "    (self.at(i)?, self.at(i + 1)?)", "",
             "fn find%s[T](xs List[T], i int) T ! str" % k, "    if i >= xs.len()", '        t := "no {i}"', "        return t",
             "    xs[i]", ""]
    i = rng.randint(0, 3)
    body = ['    bs%s := Bg%s[str](xs: ["a", "b"], label: "lb")' % (k, k), '    bi%s := Bg%s[int](xs: [1, 2], label: "li")' % (k, k),
            "    s%s := bs%s.at(%d) else e" % (k, k, i), '        "failed {e}"', "    print(s%s)" % k,
            "    n%s := bi%s.at(%d) else e" % (k, k, i), '        print("failed {e}")', "        -1", "    print(n%s)" % k,
            '    print(bs%s.two(%d) else ("x", "y"))' % (k, rng.randint(0, 2)),
            '    print(find%s(["p"], %d) else "lost")' % (k, rng.randint(0, 1)), "    print(find%s([7], %d) else -7)" % (k, rng.randint(0, 1))]
    return decls, body


def shape_tuple_optionals(rng, k):
    # Tuples with an optional element after and before tuples of the plain
    # type, in lists, maps and tuples of tuples, given where a list of them
    # is wanted and read back by destructuring; optionals of tuples given
    # back and taken apart.
    ty, val = rng.choice(SCALARS[:3])
    tup = lambda: rng.choice(["(%d, a%s)" % (rng.randint(0, 9), k), "(%d, o%s)" % (rng.randint(0, 9), k),
                              "(%d, n%s)" % (rng.randint(0, 9), k), "(%d, none)" % rng.randint(0, 9)])
    items = [tup() for _ in range(rng.randint(2, 4))]
    if all("none" in t or "n%s" % k in t for t in items):
        items.append("(1, a%s)" % k)
    decls = ["fn count%s(xs List[(int, %s?)]) int" % (k, ty), "    mut c := 0", "    for i, v in xs",
             "        if w := v", "            c += i + 1", "    c", "",
             "fn find%s(xs List[(int, %s?)], i int) (int, %s?)?" % (k, ty, ty), "    for t in xs", "        a, _ := t",
             "        if a == i", "            return t", "    none", ""]
    body = ["    a%s := %s" % (k, val(rng)), "    o%s := [a%s].get(%d)" % (k, k, rng.randint(0, 1)),
            "    n%s := [a%s].get(9)" % (k, k), "    l%s := [%s]" % (k, ", ".join(items)),
            "    print(l%s)" % k, "    print(count%s(l%s))" % (k, k), "    print(count%s([%s]))" % (k, ", ".join(rng.sample(items, len(items)))),
            "    m%s := {%s}" % (k, ", ".join('"%d": %s' % (j, t) for j, t in enumerate(items))),
            "    for key, v in m%s" % k, "        i, w := v", '        print("{key} {i} {w}")',
            "    d%s := [((0, a%s), \"p\"), (%s, \"q\")]" % (k, k, rng.choice(["(1, o%s)" % k, "(2, a%s)" % k])),
            "    print(d%s)" % k, "    if t := find%s(l%s, %d)" % (k, k, rng.randint(0, 9)), "        i, w := t",
            '        print("found {i} {w}")', "    print(find%s(l%s, 99) == none)" % (k, k)]
    return decls, body


def shape_module_params(rng, k):
    # A module's functions and methods with default parameter values (a
    # default is a literal) and a module's generic function and generic
    # record used from the program through the name and an alias, a
    # module's constant read in another constant and in a body.
    mod = "dp%s" % k
    w = rng.randint(1, 9)
    module = ["pub WIDTH := %d" % w, "pub SEP := \"%s\"" % rng.choice([".", "-", ":"]), "",
              "pub struct Cell[T]", "    pub v T", "    pub n int", "",
              "pub fn Cell.show(self, pad int = %d) str" % w, "    mut out := \"{self.v}\"", "    while out.len() < pad",
              "        out = \"{SEP}{out}\"", "    out", "",
              "pub fn cell[T](v T, n int = 1) Cell[T]", "    Cell[T](v: v, n: n)", "",
              "pub fn join(xs List[str], sep str = \"%s\", last str = \"\") str" % rng.choice([",", ";"]), "    \"{xs.join(sep)}{last}\"", ""]
    decls = ["use %s" % mod, "use %s as q%s" % (mod, k), "W%s := %s.WIDTH * 2 + q%s.WIDTH" % (k, mod, k), "",
             "fn here%s(x int, y int = %d, z str = \"%s\") str" % (k, rng.randint(0, 9), rng.choice(["a", ""])), "    \"{x + y + W%s}{z}{%s.SEP}\"" % (k, mod), ""]
    v = rng.choice(['"t"', str(rng.randint(0, 99)), "1.5"])
    body = ["    c%s := %s.cell(%s)" % (k, mod, v), "    print(c%s.show())" % k, "    print(c%s.show(pad: %d))" % (k, rng.randint(0, 9)),
            "    print(q%s.cell(%s, n: %d).n)" % (k, v, rng.randint(0, 9)), "    print(%s.join([\"a\", \"b\"]))" % mod,
            "    print(q%s.join([\"a\"], last: \"!\"))" % k, "    print(q%s.join([\"x\", \"y\"], sep: \"+\", last: \"?\"))" % k,
            "    print(here%s(%d))" % (k, rng.randint(0, 9)), "    print(here%s(1, z: \"z\"))" % k, "    print(here%s(1, y: 2))" % k,
            "    cs%s := [q%s.Cell[int](v: 1, n: 2), %s.cell(%d)]" % (k, k, mod, rng.randint(0, 9)),
            "    print([c.show(pad: 3) for c in cs%s])" % k]
    return decls, body, (mod, module)


def shape_generic_nested_match(rng, k):
    # Nested `match` on enums with generic payloads, an enum of a generic
    # enum, arms binding inner payloads, wildcards and guards, as a value
    # and as statements, instantiated with two types.
    decls = ["enum Rs%s[T]" % k, "    Good(v T)", "    Bad(why str)", "",
             "enum Ev%s[T]" % k, "    One(r Rs%s[T])" % k, "    Two(a Rs%s[T], b Rs%s[T])" % (k, k), "    Many(rs List[Rs%s[T]])" % k, "    Quiet", "",
             "fn tell%s[T](e Ev%s[T]) str" % (k, k), "    match e", "        One(Good(v)) => \"one {v}\"",
             "        One(Bad(w)) => \"bad {w}\"", "        Two(Good(a), Good(b)) => \"two {a} {b}\"",
             "        Two(Bad(w), _) if w.len() > %d => \"long\"" % rng.randint(0, 3), "        Two(_, r) =>",
             "            match r", "                Good(v) => \"second {v}\"", "                Bad(_) => \"none\"",
             "        Many(rs) => \"{rs.len()}\"", "        Quiet => \"-\"", ""]
    ty, val = rng.choice(SCALARS[:3])
    body = ["    e%s := [Ev%s.One(r: Rs%s.Good(v: %s)), Ev%s.Two(a: Rs%s[%s].Bad(why: \"%s\"), b: Rs%s.Good(v: %s)), Ev%s[%s].Quiet]"
            % (k, k, k, val(rng), k, k, ty, "x" * rng.randint(0, 5), k, val(rng), k, ty),
            "    for e in e%s" % k, "        print(tell%s(e))" % k,
            "    print(tell%s(Ev%s.Two(a: Rs%s.Good(v: %d), b: Rs%s.Good(v: %d))))" % (k, k, k, rng.randint(0, 9), k, rng.randint(0, 9)),
            "    print(tell%s(Ev%s.Many(rs: [Rs%s.Good(v: \"a\"), Rs%s[str].Bad(why: \"\")])))" % (k, k, k, k),
            "    print(tell%s(Ev%s.One(r: Rs%s[int].Bad(why: \"w\"))))" % (k, k, k)]
    return decls, body


def shape_map_items_closures(rng, k):
    # `for` over a map's items taken apart, values tuples and records,
    # closures kept in a map and in a record of a map, called from the
    # loop; format specs of every kind of value in the holes.
    n = rng.randint(0, 99)
    spec = lambda: rng.choice([":>6", ":<4", ":^7", ":04", ":x", ":+", ":,", ""])
    fspec = lambda: rng.choice([":.2", ":8.3", ":<7.1", ":+.1", ":e", ""])
    decls = ["struct Rule%s" % k, "    fs Map[str, fn(int) int]", "    base int", "",
             "fn Rule%s.run(self, key str, x int) int" % k, "    f := self.fs.get(key) else |v int| v", "    f(x + self.base)", ""]
    body = ["    r%s := Rule%s(fs: {\"dbl\": |x int| x * 2, \"neg\": |x int| -x}, base: %d)" % (k, k, rng.randint(0, 9)),
            "    pts%s := {\"a\": (1, %d), \"b\": (%d, 2)}" % (k, n, rng.randint(0, 9)),
            "    for name, p in pts%s" % k, "        x, y := p",
            "        print(\"{name%s}|{r%s.run(\"dbl\", x):04}|{r%s.run(name, y)%s}\")" % (rng.choice([":>6", ":<4", ":^7", ""]), k, k, spec()),
            "    for key, f in r%s.fs" % k, "        print(\"{key:>5} {f(%d)%s}\")" % (n, spec()),
            "    fl%s := %d.%d" % (k, rng.randint(0, 999), rng.randint(0, 99)), "    u%s := (%d).to_u8()" % (k, rng.randint(0, 255)),
            "    i%s := (%d).to_i32()" % (k, rng.randint(-999, 999)),
            "    print(\"{fl%s%s}|{-fl%s%s}|{u%s%s}|{i%s%s}|{%s%s}\")" % (k, fspec(), k, fspec(), k, spec(), k, spec(), rng.choice(["true", "'c'", '"s"']), rng.choice([":>4", ":<3"])),
            "    print(\"{[1, 2]}|{(%d, \"t\")}|{[%d].get(0)}|{[%d].get(3) else -1:03}\")" % (n, n, n)]
    return decls, body


def shape_module_const_kinds(rng, k):
    # A module's constants of every kind (scalars, a sized integer, a
    # character, lists, maps, sets, tuples, a record, an enum variant, an
    # optional) read through its name and an alias in the program's
    # constants (in holes of texts too) and in bodies.
    mod = "ck%s" % k
    n, f = rng.randint(1, 9), rng.randint(0, 9)
    module = ["pub N := %d" % n, "pub F := %d.5" % f, 'pub S := "%s"' % rng.choice(["ab", "x-y", ""]), "pub B := %s" % rng.choice(["true", "false"]),
              "pub C := '%s'" % rng.choice("qz#"), "pub U := (%d).to_u8()" % rng.randint(0, 255),
              "pub I := (%d).to_i16()" % rng.randint(-300, 300), "pub XS := [%d, %d]" % (n, n + 1),
              'pub M := {"a": %d, "b": N}' % f, "pub ST := {N, %d}" % (n + 2), 'pub T := (N, "t%d")' % f,
              "pub O := XS.get(%d)" % rng.randint(0, 3), "", "pub struct Pt", "    pub x int", "    pub y int", "",
              "pub P := Pt(x: N, y: %d)" % f, "", "pub enum Col", "    Red", "    Deep(v int)", "",
              "pub D := Col.Deep(v: N * 2)", ""]
    hole = lambda: rng.choice(["{%s.XS}" % mod, "{q%s.C}" % k, "{%s.U}" % mod, "{q%s.P.x}" % k, "{%s.T}" % mod,
                               "{q%s.I:>5}" % k, "{%s.O}" % mod, "{q%s.XS.len()}" % k, "{%s.M.len()}" % mod, "{%s.S}" % mod])
    decls = ["use %s" % mod, "use %s as q%s" % (mod, k),
             'TX%s := "%s|%s|%s"' % (k, hole(), hole(), hole()), "SUM%s := %s.N + q%s.XS.len() + %s.U.to_int()" % (k, mod, k, mod),
             "PS%s := [%s.P, q%s.Pt(x: q%s.N, y: 0)]" % (k, mod, k, k), "CS%s := [%s.C, 'w']" % (k, mod), "",
             "fn tell%s(c q%s.Col) str" % (k, k), "    match c", '        q%s.Col.Deep(v) if v > %d => "deep {v}"' % (k, rng.randint(0, 12)),
             '        q%s.Col.Deep(v) => "shallow {v}"' % k, '        q%s.Col.Red => "red"' % k, ""]
    body = ["    print(TX%s)" % k, "    print(SUM%s)" % k, "    print([p.x + p.y for p in PS%s])" % k, "    print(CS%s)" % k,
            "    print(tell%s(%s.D))" % (k, mod), '    print("%s %s")' % (hole(), hole()),
            "    print(q%s.M[\"b\"] + (%s.O else -1) + q%s.I.to_int())" % (k, mod, k),
            "    print(%s.ST.contains(%d) and q%s.B)" % (mod, rng.randint(n, n + 2), k), "    print(q%s.F * 2.0)" % k]
    return decls, body, (mod, module)


def shape_module_generic_traits(rng, k):
    # A module's trait with a default, its bounded generic functions and a
    # generic record whose method calls the trait, implemented in the
    # module and in the program, used through the module's name and an
    # alias, in lists and as `any` values.
    mod = "gt%s" % k
    module = ["pub trait Size", "    fn size(self) int", "    fn big(self) bool", "        self.size() > %d" % rng.randint(1, 5), "",
              "pub fn total[T Size](xs List[T]) int", "    mut t := 0", "    for x in xs", "        t += x.size()", "    t", "",
              "pub fn bigs[T Size](xs List[T]) List[T]", "    [x for x in xs if x.big()]", "",
              "pub struct Bag[T]", "    pub items List[T]", "",
              "pub fn Bag.weigh[U](self, f fn(T) U) List[U]", "    [f(x) for x in self.items]", "",
              "pub struct Rod", "    pub n int", "", "impl Size for Rod", "    fn size(self) int", "        self.n", ""]
    decls = ["use %s" % mod, "use %s as g%s" % (mod, k), "struct Box%s" % k, "    w int", "    h int", "",
             "impl g%s.Size for Box%s" % (k, k), "    fn size(self) int", "        self.w * self.h", "",
             "fn both%s[T %s.Size](a T, b T) int" % (k, mod), "    a.size() + b.size()", ""]
    bx = lambda: "Box%s(w: %d, h: %d)" % (k, rng.randint(0, 4), rng.randint(0, 4))
    rod = lambda: "%s.Rod(n: %d)" % (rng.choice([mod, "g%s" % k]), rng.randint(0, 9))
    body = ["    bs%s := [%s, %s, %s]" % (k, bx(), bx(), bx()), "    print(%s.total(bs%s))" % (mod, k),
            "    print(g%s.total([%s, %s]))" % (k, rod(), rod()), "    print([b.w for b in g%s.bigs(bs%s)])" % (k, k),
            "    print(both%s(%s, %s))" % (k, bx(), bx()), "    print(both%s(%s, %s))" % (k, rod(), rod()),
            "    bag%s := g%s.Bag[Box%s](items: bs%s)" % (k, k, k, k), "    print(bag%s.weigh(|b Box%s| b.size() * 2))" % (k, k),
            '    print(bag%s.weigh(|b Box%s| "{b.big()}"))' % (k, k),
            "    mut an%s := List[any g%s.Size]()" % (k, k), "    an%s.push(%s)" % (k, bx()), "    an%s.push(%s)" % (k, rod()),
            "    print([a.size() for a in an%s])" % k, "    print([a.big() for a in an%s])" % k]
    return decls, body, (mod, module)


def shape_optional_tuples_fns(rng, k):
    # Optionals of tuples and of functions: returned, kept in records,
    # lists and maps, taken apart by `if`, given a fallback by `else`,
    # compared with `none` and called once present.
    lim = rng.randint(0, 5)
    decls = ["fn pair%s(n int) (int, str)?" % k, "    if n > %d" % lim, "        return none", '    (n, "p{n}")', "",
             "fn op%s(name str) (fn(int) int)?" % k, '    if name == "dbl"', "        return |x int| x * 2",
             '    if name == "neg"', "        return |x int| -x", "    none", "",
             "struct Hook%s" % k, "    f (fn(int) int)?", "    at (int, str)?", "",
             "fn Hook%s.run(self, x int) int" % k, "    g := self.f else return x", "    g(x)", ""]
    name = lambda: '"%s"' % rng.choice(["dbl", "neg", "no"])
    body = ["    for i in 0..%d" % rng.randint(1, 7), "        if t := pair%s(i)" % k, "            a, b := t", '            print("{a} {b}")',
            "        else", '            print("none {i}")',
            '    p%s := pair%s(%d) else (0, "fallback")' % (k, k, rng.randint(0, 7)), "    print(p%s)" % k,
            "    print(pair%s(%d) == none)" % (k, rng.randint(0, 7)),
            "    fs%s := [op%s(%s), op%s(%s), op%s(%s)]" % (k, k, name(), k, name(), k, name()),
            "    for f in fs%s" % k, "        g := f else continue", "        print(g(%d))" % rng.randint(-5, 9),
            "    h%s := Hook%s(f: op%s(%s), at: pair%s(%d))" % (k, k, k, name(), k, rng.randint(0, 7)),
            "    print(h%s.run(%d))" % (k, rng.randint(0, 9)), "    print(h%s.at)" % k,
            "    m%s := {\"a\": pair%s(1), \"b\": pair%s(%d)}" % (k, k, k, rng.randint(0, 9)),
            "    for key, v in m%s" % k, '        print("{key}={v}")',
            "    t%s := (m%s.get(\"b\") else none) else (-1, \"gone\")" % (k, k), "    print(t%s.1)" % k]
    return decls, body


def shape_sized_conversions(rng, k):
    # Sized integers and floats converted to one another and back through
    # int, in range, in arithmetic of their own type, compared, kept in
    # lists and maps and formatted.
    kinds = [("i8", -100, 100), ("u8", 0, 250), ("i16", -3000, 3000), ("u16", 0, 60000), ("i32", -99999, 99999),
             ("u32", 0, 99999), ("u64", 0, 99999)]
    (a, alo, ahi), (b, blo, bhi) = rng.sample(kinds, 2)
    lo, hi = max(alo, blo), min(ahi, bhi)
    v, w = rng.randint(lo, hi), rng.randint(max(lo, 0), min(hi, 9) if hi > 0 else 0)
    decls = ["fn cv%s(x %s) %s" % (k, a, b), "    x.to_int().to_%s()" % b, "",
             "fn back%s(y %s) %s" % (k, b, a), "    y.to_int().to_%s()" % a, "",
             "fn stats%s(xs List[%s]) (%s, %s, int)" % (k, a, a, a), "    mut lo := xs[0]", "    mut hi := xs[0]",
             "    for x in xs", "        if x < lo", "            lo = x", "        if x > hi", "            hi = x",
             "    (lo, hi, xs.len())", ""]
    body = ["    x%s := (%d).to_%s()" % (k, v, a), "    y%s := cv%s(x%s)" % (k, k, k), '    print("{x%s} {y%s} {back%s(y%s)}")' % (k, k, k, k),
            "    print(x%s == back%s(y%s))" % (k, k, k), "    print(y%s.to_float() + %d.5)" % (k, rng.randint(0, 9)),
            "    print(x%s.to_f32() * (2.0).to_f32())" % k,
            "    z%s := (%d).to_%s()" % (k, w, a), "    print(x%s / (z%s + (1).to_%s()))" % (k, k, a),
            "    print(stats%s([x%s, z%s, (%d).to_%s()]))" % (k, k, k, rng.randint(lo, hi), a),
            "    m%s := {\"x\": y%s, \"z\": cv%s(z%s)}" % (k, k, k, k), "    print(m%s)" % k,
            '    print("{x%s:>8}|{y%s:<6}|{z%s:04}")' % (k, k, k),
            "    print([cv%s(q) for q in [x%s, z%s]])" % (k, k, k)]
    return decls, body


def shape_task_results(rng, k):
    # Tasks whose results are records, optionals of records or errors
    # carrying records, read with `else` and `match`, in a task group, and
    # `defer` inside their loops left by `break` and `continue`.
    stop = rng.randint(1, 6)
    decls = ["struct Sum%s" % k, "    n int", "    tag str", "", "error struct Over%s" % k, "    at Sum%s" % k, "",
             "fn add%s(xs List[int]) Sum%s ! Over%s" % (k, k, k), "    mut t := 0", "    for x in xs",
             '        defer print("seen {x}")', "        if x == 0", "            continue", "        if x > %d" % stop,
             '            return Over%s(at: Sum%s(n: t, tag: "over"))' % (k, k), "        t += x",
             '    Sum%s(n: t, tag: "ok")' % k, "",
             "fn maybe%s(n int) Sum%s?" % (k, k), "    if n % 2 == 1", "        return none", '    Sum%s(n: n, tag: "even")' % k, ""]
    xs = lambda: "[%s]" % ", ".join(str(rng.randint(0, 8)) for _ in range(rng.randint(1, 4)))
    body = ["    t%s := spawn add%s(%s)" % (k, k, xs()), "    r%s := t%s.wait() else e" % (k, k), "        match e",
            '            Over%s => print("over at {e.at.n}")' % k, '            Trapped => print("trapped")',
            '        Sum%s(n: -1, tag: "err")' % k, '    print("{r%s.n} {r%s.tag}")' % (k, k),
            "    u%s := spawn maybe%s(%d)" % (k, k, rng.randint(0, 5)), "    o%s := u%s.wait() else none" % (k, k),
            "    print(o%s?.tag else \"-\")" % k,
            "    mut g%s := TaskGroup[Sum%s?]()" % (k, k), "    for i in 0..%d" % rng.randint(1, 4),
            "        g%s.add(spawn maybe%s(i))" % (k, k),
            '    print([s?.n else -1 for s in (g%s.wait_all() else [])])' % k]
    return decls, body


def shape_default_chains(rng, k):
    # A module's trait whose defaults call each other and the required
    # method, one overridden in a second module (calling a default back), a
    # third implementation in the program, reached by bounded generics, a
    # generic record's method and `any` values.
    a, b = "da%s" % k, "db%s" % k
    m = rng.randint(1, 4)
    mod_a = ["pub trait Part", "    fn size(self) int", "    fn twice(self) int", "        self.size() * 2",
             "    fn label(self) str", '        "s{self.size()} t{self.twice()} {self.tag()}"', "    fn tag(self) str",
             '        if self.twice() > %d then "big" else "small"' % rng.randint(2, 12), "",
             "pub fn weigh[T Part](xs List[T]) int", "    mut t := 0", "    for x in xs", "        t += x.twice() + x.size()", "    t", "",
             "pub struct Crate[T Part]", "    pub items List[T]", "",
             "pub fn Crate.labels(self) List[str]", "    [x.label() for x in self.items]", ""]
    mod_b = ["use %s" % a, "", "pub struct Bolt", "    pub n int", "",
             "impl %s.Part for Bolt" % a, "    fn size(self) int", "        self.n + %d" % m, "    fn tag(self) str",
             '        "bolt{self.twice()}"', "", "pub fn bolts(n int) List[Bolt]", "    [Bolt(n: i) for i in 0..n]", ""]
    decls = ["use %s" % a, "use %s as q%s" % (b, k), "struct Nut%s" % k, "    w int", "",
             "impl %s.Part for Nut%s" % (a, k), "    fn size(self) int", "        self.w * %d" % m, "    fn twice(self) int",
             "        self.size() + %d" % rng.randint(0, 5), "",
             "fn both%s[T %s.Part](x T, y T) str" % (k, a), '    "{x.label()}/{y.tag()}"', ""]
    nut = lambda: "Nut%s(w: %d)" % (k, rng.randint(0, 6))
    body = ["    ns%s := [%s, %s]" % (k, nut(), nut()), "    print(%s.weigh(ns%s))" % (a, k),
            "    print(%s.weigh(q%s.bolts(%d)))" % (a, k, rng.randint(0, 4)), "    print(both%s(%s, %s))" % (k, nut(), nut()),
            "    print(both%s(q%s.Bolt(n: %d), q%s.Bolt(n: 1)))" % (k, k, rng.randint(0, 9), k),
            "    c%s := %s.Crate[Nut%s](items: ns%s)" % (k, a, k, k), "    print(c%s.labels())" % k,
            "    mut an%s := List[any %s.Part]()" % (k, a), "    an%s.push(%s)" % (k, nut()),
            "    an%s.push(q%s.Bolt(n: %d))" % (k, k, rng.randint(0, 9)), "    print([x.label() for x in an%s])" % k]
    return decls, body, [(a, mod_a), (b, mod_b)]


def shape_closure_makers(rng, k):
    # Closures that give back closures, two and three deep, capturing the
    # outer parameters and locals, kept in lists and records and called
    # in one expression or step by step.
    op = rng.choice(["+", "*", "-"])
    decls = ["struct Maker%s" % k, "    f fn(int) int", "    base int", "",
             "fn Maker%s.run(self, b int) int" % k, "    g := self.f", "    g(b) + self.base", ""]
    body = ["    base%s := %d" % (k, rng.randint(0, 9)),
            "    mk%s := |n int| |a int| |b int| a * n %s b + base%s" % (k, op, k),
            "    f%s := mk%s(%d)" % (k, k, rng.randint(1, 4)), "    g%s := f%s(%d)" % (k, k, rng.randint(0, 5)),
            "    print(g%s(%d))" % (k, rng.randint(0, 9)), "    print(mk%s(%d)(%d)(%d))" % (k, rng.randint(0, 3), rng.randint(0, 3), rng.randint(0, 3)),
            "    add%s := |n int| |x int| x + n" % k,
            "    fs%s := [add%s(1), add%s(%d), mk%s(2)(3)]" % (k, k, k, rng.randint(0, 9), k),
            "    print([f(%d) for f in fs%s])" % (rng.randint(0, 9), k),
            "    m%s := Maker%s(f: add%s(%d), base: %d)" % (k, k, k, rng.randint(0, 9), rng.randint(0, 9)),
            "    print(m%s.run(%d))" % (k, rng.randint(0, 9)),
            "    comp%s := |f fn(int) int, h fn(int) int| |x int| h(f(x))" % k,
            "    print(comp%s(add%s(%d), g%s)(%d))" % (k, k, rng.randint(0, 5), k, rng.randint(0, 5))]
    return decls, body


def shape_result_layers(rng, k):
    # Failing functions giving optionals and tuples, `?` through both
    # layers, `else` on each, a failing closure, and the error matched.
    lim = rng.randint(0, 6)
    decls = ["error struct Bad%s" % k, "    at int", "",
             "fn find%s(xs List[int], n int) int? ! Bad%s" % (k, k), "    if n < 0", "        return Bad%s(at: n)" % k,
             "    xs.get(n)", "",
             "fn split%s(n int) (int, str?) ! Bad%s" % (k, k), "    if n > %d" % lim, "        return Bad%s(at: n)" % k,
             '    (n * 2, if n % 2 == 0 then "even" else none)', "",
             "fn chain%s(xs List[int], n int) int ! Bad%s" % (k, k), "    v := find%s(xs, n)? else 0" % k,
             "    t := split%s(v)?" % k, "    t.0 + (t.1?.len() else -1)", ""]
    xs = "[%s]" % ", ".join(str(rng.randint(0, 9)) for _ in range(rng.randint(1, 4)))
    arg = lambda: rng.randint(-2, 5)
    body = ["    xs%s := %s" % (k, xs), "    for i in [%d, %d, %d]" % (arg(), arg(), arg()),
            "        r := chain%s(xs%s, i) else e" % (k, k), '            print("bad {e.at}")', "            continue",
            "        print(r)", "    o%s := find%s(xs%s, %d) else none" % (k, k, k, arg()), "    print(o%s else -9)" % k,
            "    t%s := split%s(%d) else (0, none)" % (k, k, arg()), '    print("{t%s.0} {t%s.1 else "-"}")' % (k, k),
            "    f%s := |n int| split%s(n)" % (k, k), "    u%s := f%s(%d) else e" % (k, k, arg()),
            "        match e", '            Bad%s => print("lambda {e.at}")' % k, "        (-1, none)", "    print(u%s)" % k]
    return decls, body


def shape_enum_tuple_guards(rng, k):
    # `match` over tuples of two and three enums, payloads bound and
    # compared in guards, nested payload enums, wildcards, and the match
    # as a value.
    decls = ["enum Sh%s" % k, "    Dot", "    Ln(n int)", "    Box(w int, h int)", "",
             "enum Wrap%s" % k, "    Bare(s Sh%s)" % k, "    Two(a Sh%s, b Sh%s)" % (k, k), "    Empty", "",
             "fn cmp%s(a Sh%s, b Sh%s, c Wrap%s) str" % (k, k, k, k), "    match (a, b, c)",
             '        (Sh%s.Ln(x), Sh%s.Ln(y), _) if x == y => "same {x}"' % (k, k),
             '        (Sh%s.Box(w, h), _, Wrap%s.Bare(Sh%s.Ln(n))) if w * h > n => "box wins {w * h}"' % (k, k, k),
             '        (_, Sh%s.Box(w, _), Wrap%s.Two(Sh%s.Dot, Sh%s.Ln(n))) => "two {w} {n}"' % (k, k, k, k),
             '        (Sh%s.Dot, Sh%s.Dot, Wrap%s.Empty) => "dots"' % (k, k, k),
             '        (Sh%s.Ln(x), _, Wrap%s.Bare(s)) if x > %d => "long {x}"' % (k, k, rng.randint(0, 5)),
             '        (x, y, _) => "other"', "",
             "fn rank%s(p (Sh%s, int)) int" % (k, k), "    match p", "        (Sh%s.Box(w, h), n) if n > w => w + h + n" % k,
             "        (Sh%s.Ln(x), n) => x - n" % k, "        (_, n) => n", ""]
    def sh():
        return rng.choice(["Sh%s.Dot" % k, "Sh%s.Ln(%d)" % (k, rng.randint(0, 4)),
                           "Sh%s.Box(w: %d, h: %d)" % (k, rng.randint(0, 3), rng.randint(0, 3))])
    def wr():
        return rng.choice(["Wrap%s.Empty" % k, "Wrap%s.Bare(%s)" % (k, sh()), "Wrap%s.Two(a: %s, b: %s)" % (k, sh(), sh())])
    body = ["    print(cmp%s(%s, %s, %s))" % (k, sh(), sh(), wr()) for _ in range(4)]
    body += ["    ps%s := [(%s, %d), (%s, %d)]" % (k, sh(), rng.randint(0, 5), sh(), rng.randint(0, 5)),
             "    print([rank%s(p) for p in ps%s])" % (k, k),
             "    v%s := match (%s, %s)" % (k, sh(), sh()), "        (Sh%s.Ln(a), Sh%s.Ln(b)) if a < b => a * 10 + b" % (k, k),
             "        (Sh%s.Box(w, h), Sh%s.Dot) => w - h" % (k, k), "        _ => -1", "    print(v%s)" % k]
    return decls, body


def shape_generator_par(rng, k):
    # Generators (plain, generic, of records, of a module) read by `par
    # for` comprehensions with filters and by a `par for` whose iterations
    # each write their own element.
    n = rng.randint(0, 7)
    decls = ["fn evens%s(n int) Seq[int]" % k, "    for i in 0..n", "        if i % 2 == 0", "            yield i", "",
             "fn each%s[T](xs List[T]) Seq[T]" % k, "    for x in xs", "        yield x", "",
             "struct It%s" % k, "    id int", "    w float", "",
             "fn items%s(n int) Seq[It%s]" % (k, k), "    for i in 0..n", "        yield It%s(id: i, w: i.to_float() / 2.0)" % k, ""]
    body = ["    print([x * x par for x in evens%s(%d)])" % (k, n),
            "    print([x + 1 par for x in evens%s(%d) if x > %d])" % (k, n, rng.randint(0, 4)),
            "    print([s.len() par for s in each%s([\"a\", \"bcd\", \"\"])])" % k,
            "    print([it.w * 2.0 par for it in items%s(%d)])" % (k, rng.randint(0, 5)),
            "    print([it.id par for it in items%s(%d) if it.w > 0.5])" % (k, rng.randint(0, 5)),
            "    mut out%s := [0 for _ in 0..%d]" % (k, n + 1),
            "    par for i in 0..%d" % (n + 1), "        out%s[i] = i * %d" % (k, rng.randint(1, 5)), "    print(out%s)" % k]
    return decls, body


def shape_with_places(rng, k):
    # `with` over a mutex in a list element, in a record's field and a
    # field of a field, nested, and from tasks; the value read after.
    n = rng.randint(1, 4)
    decls = ["struct In%s" % k, "    c Mutex[int]", "    tag str", "", "struct Out%s" % k, "    inner In%s" % k, "    ms List[Mutex[int]]", "",
             "fn bump%s(o Out%s, i int) int" % (k, k), "    with o.inner.c as mut v", "        v += i",
             "        with o.ms[i % 2] as mut w", "            w += i * 2", "    i", ""]
    body = ["    o%s := Out%s(inner: In%s(c: Mutex(%d), tag: \"t\"), ms: [Mutex(0), Mutex(%d)])" % (k, k, k, rng.randint(0, 9), rng.randint(0, 9)),
            "    mut g%s := TaskGroup[int]()" % k, "    for i in 0..%d" % n, "        g%s.add(spawn bump%s(o%s, i))" % (k, k, k),
            "    print((g%s.wait_all() else []).sum())" % k,
            "    with o%s.ms[%d] as mut v" % (k, rng.randint(0, 1)), "        v *= %d" % rng.randint(1, 3),
            "    print(o%s.inner.c.get())" % k, "    print([m.get() for m in o%s.ms])" % k]
    return decls, body


# The whole range of each kind, under a name of its own: sized_literals
# keeps the low values of SIZED_KINDS so that its products fit.
COMPOUND_KINDS = [("i8", -100, 100), ("u8", 0, 250), ("i16", -3000, 3000), ("u16", 0, 60000), ("i32", -99999, 99999),
               ("u32", 0, 99999), ("u64", 0, 99999)]


def shape_sized_compound(rng, k):
    # Every compound assignment on a sized integer and on f32, in a loop,
    # on a record's field and a list element, with values kept in range,
    # converted to every other kind and back.
    ty, lo, hi = rng.choice(COMPOUND_KINDS)
    # Doubled, the value still fits (`65 * 2` overflows an i8).
    v, d = rng.randint(max(lo, 0), min(hi // 2 - 5, 90)), rng.randint(1, 5)
    conv = rng.sample([t for t, _, _ in COMPOUND_KINDS if t != ty] + ["int", "float", "f32"], 3)
    decls = ["struct Acc%s" % k, "    n %s" % ty, "    f f32", ""]
    body = ["    mut a%s := (%d).to_%s()" % (k, v, ty), "    a%s += (%d).to_%s()" % (k, d, ty), "    a%s -= (%d).to_%s()" % (k, d, ty),
            "    a%s *= (2).to_%s()" % (k, ty), "    a%s /= (%d).to_%s()" % (k, d, ty), "    a%s %%= (%d).to_%s()" % (k, d + 3, ty),
            "    print(a%s)" % k, "    mut r%s := Acc%s(n: a%s, f: (%d.5).to_f32())" % (k, k, k, rng.randint(0, 9)),
            "    for i in 0..%d" % rng.randint(1, 4), "        r%s.n += (1).to_%s()" % (k, ty), "        r%s.f *= (1.5).to_f32()" % k,
            "        r%s.f -= (0.25).to_f32()" % k, "    r%s.f /= (2.0).to_f32()" % k, '    print("{r%s.n} {r%s.f}")' % (k, k),
            "    mut xs%s := [a%s, r%s.n]" % (k, k, k), "    xs%s[0] += (%d).to_%s()" % (k, d, ty), "    xs%s[1] -= xs%s[1]" % (k, k),
            "    print(xs%s)" % k]
    for c in conv:
        back = "" if c in ("float", "f32") else ".to_%s()" % ty
        if c == "float":
            body.append("    print(a%s.to_float())" % k)
        else:
            body.append("    print(a%s.to_%s()%s)" % (k, c, back if c != "int" else ".to_%s()" % ty))
    return decls, body


def interp_spec(rng, kind):
    # A random format spec for a hole, [[fill]align][+][0][width][,][.decimals][x|b|e],
    # of the parts the kind of value takes.
    s = ""
    if rng.random() < 0.6:
        s += rng.choice(["", "*", "-", "0"]) + rng.choice("<>^")
    if kind in ("int", "float") and rng.random() < 0.3:
        s += "+"
    if kind in ("int", "float") and not s and rng.random() < 0.3:
        s += "0"
    if rng.random() < 0.7:
        s += str(rng.randint(1, 12))
    if kind == "int" and rng.random() < 0.2:
        s += ","
    if kind == "float" and rng.random() < 0.5:
        s += "." + str(rng.randint(0, 4))
    if kind == "int" and rng.random() < 0.3:
        s += rng.choice("xb")
    if kind == "float" and rng.random() < 0.2:
        s += "e"
    return s


def shape_interp_every(rng, k):
    # Interpolation with random format specs in its holes over values
    # of every kind: int, each sized kind, float, f32, str, char, bool, a
    # list, a tuple, an optional, an enum, a record, and expressions.
    decls = ["enum Hue%s" % k, "    Red", "    Tint(v int)", "", "struct Pt%s" % k, "    x int", "    y float", ""]
    ty, lo, hi = rng.choice(COMPOUND_KINDS)
    vals = [("%d" % rng.randint(-999, 9999), "int"), ("(%d).to_%s()" % (rng.randint(max(lo, 0), min(hi, 200)), ty), "int"),
            ("%d.%d" % (rng.randint(-99, 99), rng.randint(0, 999)), "float"), ("(%d.25).to_f32()" % rng.randint(0, 9), "float"),
            ('"%s"' % rng.choice(["ab", "", "xyz"]), "text"), ("'%s'" % rng.choice("qZ#"), "text"),
            (rng.choice(["true", "false"]), "text"), ("[1, 2]", "text"), ('(3, "t")', "text"),
            ("[5].get(%d)" % rng.randint(0, 1), "text"), ("Hue%s.Tint(%d)" % (k, rng.randint(0, 9)), "text"),
            ("Hue%s.Red" % k, "text"), ("Pt%s(x: 1, y: 2.5)" % k, "text"), ("x%s * 3 - 1" % k, "int"),
            ("x%s.to_float() / 7.0" % k, "float")]
    rng.shuffle(vals)
    holes = ["{%s:%s}" % (v, interp_spec(rng, kind)) if rng.random() < 0.8 else "{%s}" % v for v, kind in vals]
    holes = [h.replace(":}", "}") for h in holes]
    body = ["    x%s := %d" % (k, rng.randint(-50, 50))]
    for i in range(0, len(holes), 4):
        body.append('    print("%s")' % "|".join(holes[i:i + 4]))
    return decls, body


def shape_three_module_consts(rng, k):
    # Constants and enums across three modules: the first declares an enum
    # and constants, the second computes its own from them and matches the
    # enum, the program reads both through names and aliases.
    a, b = "ka%s" % k, "kb%s" % k
    n = rng.randint(1, 9)
    mod_a = ["pub N := %d" % n, "pub XS := [N, N + 1, %d]" % rng.randint(0, 9), 'pub NAME := "a{N}"', "",
             "pub enum Mode", "    Off", "    On(level int)", "", "pub DEF := Mode.On(N)", "pub MODES := [Mode.Off, DEF]", ""]
    mod_b = ["use %s" % a, "use %s as ka" % a, "", "pub M := %s.N * %d" % (a, rng.randint(1, 4)), "pub YS := [x + M for x in ka.XS]",
             'pub TITLE := "{ka.NAME}-{M}"', "pub BEST := %s.Mode.On(M)" % a, "",
             "pub fn level(m ka.Mode) int", "    match m", "        ka.Mode.On(l) if l > %d => l" % rng.randint(0, 12),
             "        ka.Mode.On(l) => -l", "        ka.Mode.Off => 0", ""]
    decls = ["use %s" % a, "use %s" % b, "use %s as z%s" % (b, k), "",
             "TOTAL%s := %s.N + z%s.M + %s.XS.len()" % (k, a, k, b and a), 'BANNER%s := "{z%s.TITLE}/{%s.NAME}"' % (k, k, a),
             "LEVELS%s := [%s.level(m) for m in %s.MODES]" % (k, b, a), ""]
    body = ["    print(TOTAL%s)" % k, "    print(BANNER%s)" % k, "    print(LEVELS%s)" % k, "    print(z%s.YS)" % k,
            "    print(%s.level(z%s.BEST))" % (b, k), "    print(%s.level(%s.Mode.On(%d)))" % (b, a, rng.randint(0, 20)),
            "    match %s.DEF" % a, '        %s.Mode.On(l) if l == z%s.M => print("same")' % (a, k),
            '        %s.Mode.On(l) => print("on {l}")' % a, '        %s.Mode.Off => print("off")' % a]
    return decls, body, [(a, mod_a), (b, mod_b)]


def shape_sibling_names(rng, k):
    # One name bound in sibling scopes with other types (the branches of an
    # `if`, `match` arms, loops one after another, closures' parameters
    # and locals), never shadowing one in an enclosing scope.
    decls = ["fn pick%s(n int) str" % k, "    if n > %d" % rng.randint(0, 5), "        v := n * 2", '        return "big {v}"',
             "    elif n == 0", '        v := "zero"', "        return v", "    else", "        v := n.to_float() / 2.0",
             '        return "small {v}"', ""]
    body = ["    for v in [%d, %d, 0]" % (rng.randint(-3, 9), rng.randint(-3, 9)), "        print(pick%s(v))" % k,
            "    for v in [\"a\", \"bc\"]", "        print(v.len())",
            "    f%s := |v int| v + 1" % k, "    g%s := |v str| v.len() * 2" % k, "    h%s := |v int| v * 3 - 1" % k,
            "    print(f%s(%d) + g%s(\"xy\") + h%s(%d))" % (k, rng.randint(0, 9), k, k, rng.randint(0, 9)),
            "    e%s := [%d].get(%d)" % (k, rng.randint(0, 9), rng.randint(0, 1)), "    if v := e%s" % k, "        print(v)",
            "    else", "        v := \"none\"", "        print(v)", "    if t%s := [%d, %d].get(1)" % (k, rng.randint(0, 9), rng.randint(0, 9)), "        v := t%s + 1" % k,
            "        print(v)", "    mut acc%s := 0" % k, "    for i in 0..%d" % rng.randint(1, 4), "        v := i * i", "        acc%s += v" % k,
            "    print(acc%s)" % k]
    return decls, body


def shape_loop_defers(rng, k):
    # `defer` in loops left by `break`, `continue` and `return`, in `for`
    # and `while`, one loop inside another; the deferred lines print as
    # each pass ends.
    stop, skip = rng.randint(1, 6), rng.randint(2, 3)
    xs = ", ".join(str(rng.randint(0, 7)) for _ in range(rng.randint(2, 5)))
    decls = ["fn walk%s(xs List[int], stop int) int" % k, "    mut seen := 0", "    for x in xs",
             '        defer print("left {x}")', "        if x == stop", "            break", "        if x %% %d == 0" % skip,
             "            continue", "        seen += x", "    seen", "",
             "fn first%s(xs List[int], want int) int" % k, "    for x in xs", '        defer print("look {x}")',
             "        if x == want", "            return x * 10", "    -1", "",
             "fn grid%s(n int) int" % k, "    mut t := 0", "    for i in 0..n", '        defer print("row {i}")',
             "        mut j := 0", "        while j < n", "            j += 1", '            defer print("cell {i} {j}")',
             "            if j == i", "                continue", "            if i + j > n", "                break",
             "            if i * j == %d" % rng.randint(2, 6), "                return t", "            t += i * j", "    t", ""]
    body = ["    print(walk%s([%s], %d))" % (k, xs, stop), "    print(first%s([%s], %d))" % (k, xs, rng.randint(0, 7)),
            "    print(grid%s(%d))" % (k, rng.randint(1, 4))]
    return decls, body


def shape_defaults_everywhere(rng, k):
    # Parameters with defaults on functions, methods and generic functions,
    # called with labels in any order, some left to their default.
    n = rng.randint(1, 9)
    decls = ["struct Ac%s" % k, "    total int", '    name str = "acc"', "",
             "fn Ac%s.add(mut self, n int, times int = %d, neg bool = false)" % (k, rng.randint(1, 3)),
             "    self.total += if neg then -n * times else n * times", "",
             "fn Ac%s.show(self, prefix str = \"=\", width int = 4) str" % k, '    "{prefix}{self.total * width}"', "",
             "fn scale%s[T](xs List[T], f fn(T) int, by int = 2) List[int]" % k, "    [f(x) * by for x in xs]", "",
             'fn greet%s(name str, greeting str = "hi", punct str = "!") str' % k, '    "{greeting} {name}{punct}"', ""]
    calls = [["a%s.add(%d)" % (k, n)], ["a%s.add(%d, times: 3)" % (k, n)], ["a%s.add(neg: true, n: %d, times: 2)" % (k, n)],
             ["a%s.add(times: 1, n: %d)" % (k, n)]]
    body = ["    mut a%s := Ac%s(total: %d)" % (k, k, rng.randint(0, 5))]
    for c in rng.sample(calls, rng.randint(1, 4)):
        body += ["    " + c[0]]
    shows = ["a%s.show()" % k, 'a%s.show(width: 6)' % k, 'a%s.show(width: 2, prefix: "#")' % k, 'a%s.show(prefix: "~")' % k]
    body += ["    print(%s)" % rng.choice(shows), "    print(a%s)" % k,
             "    print(scale%s([1, 2], |x| x + %d))" % (k, n),
             '    print(scale%s(by: %d, f: |x| x.len(), xs: ["a", "bb"]))' % (k, rng.randint(0, 4)),
             "    print(%s)" % rng.choice(['greet%s("bo")' % k, 'greet%s(punct: "?", name: "al")' % k,
                                         'greet%s("cy", greeting: "yo")' % k, 'greet%s(greeting: "ey", name: "di", punct: ".")' % k])]
    return decls, body


NUMERIC = [("int", "%d"), ("float", "%d.5"), ("f32", "(%d.5).to_f32()"), ("i8", "(%d).to_i8()"), ("i16", "(%d).to_i16()"),
           ("i32", "(%d).to_i32()"), ("u8", "(%d).to_u8()"), ("u16", "(%d).to_u16()"), ("u32", "(%d).to_u32()"),
           ("u64", "(%d).to_u64()")]


def shape_numeric_pairs(rng, k):
    # Operators on a pair of numeric kinds, the same or two others, through
    # locals, a literal on either side and compound assignment: a mixed
    # pair must be refused by the build as by check.
    lines = []
    for j in range(rng.randint(2, 4)):
        (ka, fa), (kb, fb) = rng.choice(NUMERIC), rng.choice(NUMERIC)
        if rng.random() < 0.85:
            kb, fb = ka, fa
        whole = all(x not in ("float", "f32") for x in (ka, kb))
        # The bit operators are the int's alone.
        ops = ["+", "-", "*", "<", "==", ">=", "/"] + (["%"] if whole else []) + (["&", "|", "^"] if ka == kb == "int" else [])
        op = rng.choice(ops)
        a, b = fa % rng.randint(6, 9), fb % rng.randint(1, 3)
        v = "n%s_%d" % (k, j)
        form = rng.randint(0, 3)
        if form == 0:
            lines += ["    %sa := %s" % (v, a), "    %sb := %s" % (v, b), "    print(%sa %s %sb)" % (v, op, v)]
        elif form == 1:
            lines += ["    %sa := %s" % (v, a), "    print(%sa %s %d)" % (v, op, rng.randint(1, 3))]
        elif form == 2:
            lines += ["    %sb := %s" % (v, b), "    print(%d %s %sb)" % (rng.randint(6, 9), op, v)]
        elif op in ("+", "-", "*", "/", "%", "&", "|", "^"):
            lines += ["    mut %sa := %s" % (v, a), "    %sa %s= %s" % (v, op, b), "    print(%sa)" % v]
        else:
            lines += ["    print((%s) %s (%s))" % (a, op, b)]
    return [], lines


def shape_task_error_chain(rng, k):
    # An error raised in a task, passed on through `wait()?` in another
    # failing function that spawns again, and matched by variant beside
    # the task's own `Trapped`.
    lim = rng.randint(20, 60)
    decls = ["error enum Bd%s" % k, "    Neg(n int)", "    Big(n int, lim int)", "",
             "fn vet%s(n int) int ! Bd%s" % (k, k), "    if n < 0", "        return Bd%s.Neg(n: n)" % k,
             "    if n > %d" % lim, "        return Bd%s.Big(n: n, lim: %d)" % (k, lim), "    n * 2", "",
             "fn twice%s(n int) int ! Bd%s | Trapped" % (k, k), "    t := spawn vet%s(n)" % k, "    v := t.wait()?",
             "    u := spawn vet%s(v)" % k, "    u.wait()?", "",
             "fn tell%s(n int) int" % k, "    r := twice%s(n) else e" % k, "        match e",
             "            Bd%s.Neg(m) => -m" % k, "            Bd%s.Big(m, lim) => m - lim" % k, "            Trapped => 0",
             "    r", ""]
    xs = ", ".join(str(rng.randint(-5, 40)) for _ in range(rng.randint(2, 4)))
    body = ["    for n in [%s]" % xs, "        print(tell%s(n))" % k,
            "    ts%s := [spawn vet%s(x) for x in [%s]]" % (k, k, xs),
            "    for t in ts%s" % k, "        r := t.wait() else -1", "        print(r)"]
    return decls, body


def shape_closure_holders(rng, k):
    # Closures kept in a generic record's field, a map of closures read
    # through `get` and `[]`, and a list of records built from both.
    n = rng.randint(1, 9)
    decls = ["struct Hb%s[T]" % k, "    f fn(T) T", "    v T", "", "fn Hb%s.run(self) T" % k, "    (self.f)(self.v)", "",
             "fn Hb%s.again(self, times int) T" % k, "    mut x := self.v", "    for _ in 0..times", "        x = (self.f)(x)",
             "    x", ""]
    body = ['    ops%s := {"inc": |x int| x + %d, "dbl": |x int| x * 2}' % (k, n), '    if f := ops%s.get("dbl")' % k,
            "        print(f(%d))" % rng.randint(0, 9), '    if g := ops%s.get("none")' % k, "        print(g(1))",
            '    b%s := Hb%s(f: |s str| "{s}!", v: "hey")' % (k, k), "    print(b%s.run())" % k,
            "    print(b%s.again(%d))" % (k, rng.randint(0, 3)),
            '    bs%s := [Hb%s(f: |x int| x * x, v: %d), Hb%s(f: ops%s["inc"], v: 9)]' % (k, k, rng.randint(0, 5), k, k),
            "    print([x.run() for x in bs%s])" % k, "    print(bs%s[1].again(%d))" % (k, rng.randint(0, 4))]
    return decls, body


def shape_nested_generic_maps(rng, k):
    # A generic function over a map of lists of tuples holding optionals,
    # filled, read back and summarised.
    ty, val = rng.choice([("int", lambda: str(rng.randint(0, 9))), ("str", lambda: '"%s"' % rng.choice("abc")),
                          ("float", lambda: "%d.5" % rng.randint(0, 9))])
    decls = ["fn fill%s[T](mut m Map[str, List[(int, T?)]], key str, n int, v T?)" % k,
             "    if not m.contains(key)", "        m[key] = []", "    m[key].push((n, v))", "",
             "fn known%s[T](m Map[str, List[(int, T?)]]) Map[str, List[T]]" % k, "    mut out := Map[str, List[T]]()",
             "    for key, ps in m", "        mut vs := List[T]()", "        for p in ps", "            _, o := p",
             "            if v := o", "                vs.push(v)", "        out[key] = vs", "    out", "",
             "fn count%s[T](m Map[str, List[(int, T?)]]) int" % k, "    mut t := 0", "    for _, ps in m",
             "        for p in ps", "            n, o := p", "            if o == none", "                t += n", "    t", ""]
    body = ["    mut m%s := Map[str, List[(int, %s?)]]()" % (k, ty)]
    for j in range(rng.randint(1, 4)):
        body.append('    fill%s(mut m%s, "%s", %d, %s)' % (k, k, rng.choice("xy"), rng.randint(1, 5), rng.choice([val(), "none"])))
    body += ["    print(m%s)" % k, "    print(known%s(m%s))" % (k, k), "    print(count%s(m%s))" % (k, k)]
    return decls, body


def template(text, k, **vals):
    """The lines of a shape written with @K for its suffix and @NAME for the
    values given."""
    for name, v in sorted(vals.items(), key=lambda kv: -len(kv[0])):
        text = text.replace("@" + name, str(v))
    return text.replace("@K", k).split("\n")


def shape_bounded_methods(rng, k):
    # Methods with type parameters of their own under a bound, on a plain
    # record and on a generic one, given closures, labels and defaults.
    decls = template('''trait Wt@K
    fn weight(self) int

impl Wt@K for int
    fn weight(self) int
        self * @M

impl Wt@K for str
    fn weight(self) int
        self.len()

struct Tally@K
    seen List[int]

fn Tally@K.add[T Wt@K](mut self, x T) int
    w := x.weight()
    self.seen.push(w)
    w

fn Tally@K.heaviest[T Wt@K](self, xs List[T]) T?
    if xs.len() == 0
        return none
    mut best := xs[0]
    for x in xs
        if x.weight() > best.weight()
            best = x
    best

fn Tally@K.both[A Wt@K, B Wt@K](self, a A, b B, extra int = 0) int
    a.weight() + b.weight() + self.seen.len() + extra

struct Shelf@K[T]
    items List[T]

fn Shelf@K.total_by[U Wt@K](self, f fn(T) U) int
    mut t := 0
    for x in self.items
        t += f(x).weight()
    t

fn Shelf@K.pick[U Wt@K](self, f fn(T) U, lim int = @L) List[T]
    [x for x in self.items if f(x).weight() >= lim]
''', k, M=rng.randint(1, 4), L=rng.randint(0, 6))
    ints = ", ".join(str(rng.randint(-3, 9)) for _ in range(rng.randint(0, 3)))
    words = ", ".join('"%s"' % ("w" * rng.randint(1, 4)) for _ in range(rng.randint(1, 3)))
    body = ["    mut ta%s := Tally%s(seen: [])" % (k, k), "    print(ta%s.add(%d))" % (k, rng.randint(0, 9)),
            '    print(ta%s.add("%s"))' % (k, "ab"[:rng.randint(0, 2)]),
            "    print(ta%s.heaviest(%s) else -1)" % (k, "[%s]" % ints if ints else "List[int]()"),
            '    print(ta%s.heaviest([%s]) else "-")' % (k, words),
            rng.choice(['    print(ta%s.both(%d, "xy"))' % (k, rng.randint(0, 5)),
                        '    print(ta%s.both(b: %d, a: "x", extra: %d))' % (k, rng.randint(0, 5), rng.randint(0, 3)),
                        '    print(ta%s.both("q", %d, extra: 1))' % (k, rng.randint(0, 5))]),
            "    sh%s := Shelf%s[str](items: [%s])" % (k, k, words),
            "    print(sh%s.total_by(|s| s.len()))" % k, "    print(sh%s.total_by(|s| s))" % k,
            rng.choice(["    print(sh%s.pick(|s| s))" % k, "    print(sh%s.pick(|s| s, lim: %d))" % (k, rng.randint(0, 4)),
                        "    print(sh%s.pick(lim: %d, f: |s| s.len()))" % (k, rng.randint(0, 9))]),
            "    print(ta%s.seen)" % k]
    return decls, body


def shape_defaults_through_generics(rng, k):
    # A trait whose defaults call the required method and each other, one
    # replaced by an implementation, reached through bounded functions, a
    # bounded generic record's methods, closures given the generic value
    # and an optional chain.
    decls = template('''trait Nm@K
    fn name(self) str
    fn greet(self) str
        "hi {self.name()}"
    fn shout(self) str
        "{self.greet()}@P"

struct Pa@K
    n str

impl Nm@K for Pa@K
    fn name(self) str
        self.n

struct Ro@K
    id int

impl Nm@K for Ro@K
    fn name(self) str
        "r{self.id}"
    fn greet(self) str
        "beep {self.id * @M}"

fn all@K[T Nm@K](xs List[T]) List[str]
    xs.map(|x| x.shout())

fn via@K[T Nm@K](x T, f fn(T) str) str
    "{f(x)}/{x.greet()}"

struct Crowd@K[T Nm@K]
    xs List[T]

fn Crowd@K.loud(self, sep str = " ") str
    [x.shout() for x in self.xs].join(sep)

fn Crowd@K.first_name(self) str
    self.xs.get(0)?.name() else "-"
''', k, P=rng.choice(["!", "?", ""]), M=rng.randint(1, 3))
    pa = lambda: 'Pa%s(n: "%s")' % (k, rng.choice(["al", "bo", "cy"]))
    ro = lambda: "Ro%s(id: %d)" % (k, rng.randint(0, 9))
    body = ["    print(all%s([%s, %s]))" % (k, pa(), pa()), "    print(all%s([%s]))" % (k, ro()),
            "    print(via%s(%s, |r| r.shout()))" % (k, ro()), "    print(via%s(%s, |p| p.name()))" % (k, pa()),
            "    c%s := Crowd%s[Pa%s](xs: [%s])" % (k, k, k, ", ".join(pa() for _ in range(rng.randint(1, 3)))),
            rng.choice(["    print(c%s.loud())" % k, '    print(c%s.loud(sep: ","))' % k]),
            "    print(c%s.first_name())" % k,
            "    print(Crowd%s[Ro%s](xs: %s).first_name())" % (k, k, rng.choice(["[]", "[%s]" % ro()]))]
    return decls, body


def shape_closures_in_fields(rng, k):
    # Closures given back by functions and methods, kept in record fields
    # and a list of records, replaced through a `mut` method and by
    # assignment, and called through the field.
    decls = template('''struct Op@K
    name str
    f fn(int) int

fn adder@K(n int) fn(int) int
    |x| x + n

fn Op@K.then(self, g fn(int) int) Op@K
    f := self.f
    Op@K(name: "{self.name}+", f: |x| g(f(x)))

fn Op@K.bound(self, lo int) fn(int) int
    f := self.f
    |x| if f(x) < lo then lo else f(x)

struct Pipe@K
    ops List[Op@K]
    last fn(int) int

fn Pipe@K.run(self, x int) int
    mut v := x
    for o in self.ops
        v = (o.f)(v)
    (self.last)(v)

fn Pipe@K.swap_last(mut self, f fn(int) int) fn(int) int
    old := self.last
    self.last = f
    old
''', k)
    n = lambda: rng.randint(-5, 9)
    body = ["    a%s := Op%s(name: \"a\", f: adder%s(%d))" % (k, k, k, n()),
            "    b%s := a%s.then(|x| x %s %d)" % (k, k, rng.choice(["*", "+", "-"]), rng.randint(1, 3)),
            "    print(b%s.name)" % k, "    print((b%s.f)(%d))" % (k, n()),
            "    mut p%s := Pipe%s(ops: [a%s, b%s], last: a%s.bound(%d))" % (k, k, k, k, k, n()),
            "    print(p%s.run(%d))" % (k, n()), "    old%s := p%s.swap_last(adder%s(%d))" % (k, k, k, n()),
            "    print(old%s(%d))" % (k, n()), "    print(p%s.run(%d))" % (k, n()),
            "    p%s.last = b%s.bound(%d)" % (k, k, rng.randint(0, 100)),
            "    p%s.ops.push(Op%s(name: \"c\", f: b%s.bound(%d)))" % (k, k, k, n()),
            "    print(p%s.run(%d))" % (k, n()), "    print([o.name for o in p%s.ops])" % k,
            "    fs%s := [o.f for o in p%s.ops]" % (k, k), "    print(fs%s[%d](%d))" % (k, rng.randint(0, 2), n())]
    return decls, body


def shape_optional_layers(rng, k):
    # Optionals inside results and inside optionals: `?` then `else` on
    # what is left, `else` with a block, `continue` and `return none`, and
    # literals given where an optional of a list or a tuple is wanted.
    decls = template('''error struct Nf@K
    key str

fn look@K(m Map[str, int?], key str) int? ! Nf@K
    inner := m.get(key) else return Nf@K(key: key)
    inner

fn add_two@K(m Map[str, int?], a str, b str) int? ! Nf@K
    x := look@K(m, a)? else return none
    y := look@K(m, b)?
    z := y else return none
    x + z

fn sum_all@K(m Map[str, int?], keys List[str]) int ! Nf@K
    mut t := 0
    for key in keys
        v := look@K(m, key)? else continue
        t += v
    t

fn deep@K(xs List[int?]?) int
    inner := xs else return -1
    first := inner.get(0) else return -2
    v := first else return -3
    v

fn pair@K(p (int?, str)?) str
    q := p else return "-"
    "{q.0 else -1} {q.1}"
''', k)
    keys = ["a", "n", "z"]
    pick = lambda: rng.choice(keys)
    body = ["    mut m%s := Map[str, int?]()" % k, '    m%s["a"] = %d' % (k, rng.randint(0, 9)), '    m%s["n"] = none' % k,
            "    for ab in [%s]" % ", ".join('("%s", "%s")' % (pick(), pick()) for _ in range(rng.randint(1, 3))),
            "        r := add_two%s(m%s, ab.0, ab.1) else e" % (k, k), '            print("missing {e.key}")',
            "            continue", "        print(r else -100)",
            "    print(sum_all%s(m%s, [%s]) else -1)" % (k, k, ", ".join('"%s"' % pick() for _ in range(rng.randint(0, 3)))),
            "    s%s := sum_all%s(m%s, [\"a\", \"%s\"]) else e" % (k, k, k, pick()), "        print(e.key)", "        -7",
            "    print(s%s)" % k]
    body += ["    print(deep%s(%s))" % (k, rng.choice(["none", "[]", "[none, 2]", "[%d]" % rng.randint(0, 9), "[%d, none]" % rng.randint(0, 9)]))
             for _ in range(2)]
    body += ["    print(pair%s(%s))" % (k, rng.choice(["none", '(%d, "a")' % rng.randint(0, 9), '(none, "b")']))
             for _ in range(2)]
    return decls, body


def shape_method_labels(rng, k):
    # Labelled and defaulted arguments through methods: of a record, of a
    # generic record calling the first on its field, on list elements, in
    # interpolation, and a trait method given by label in bounded code.
    decls = template('''struct Ct@K
    n int

fn Ct@K.bump(mut self, by int = 1, times int = 1)
    self.n += by * times

fn Ct@K.said(self, pre str = "n", post str = "") str
    "{pre}{self.n}{post}"

struct Reg@K[T]
    items List[T]
    c Ct@K

fn Reg@K.put(mut self, x T, count int = 1, front bool = false)
    for _ in 0..count
        if front
            self.items.insert(0, x)
        else
            self.items.push(x)
    self.c.bump(times: count)

fn Reg@K.show(self, sep str = ",") str
    "{self.c.said(post: "!")} {["{x}" for x in self.items].join(sep)}"

trait Sz@K
    fn size(self, scale int) int

impl Sz@K for Ct@K
    fn size(self, scale int) int
        self.n * scale

fn sized@K[T Sz@K](x T, scale int = @S) int
    x.size(scale: scale)
''', k, S=rng.randint(1, 4))
    ty, val = rng.choice(SCALARS[:3])
    puts = ["    r%s.put(%s)" % (k, val(rng)), "    r%s.put(count: %d, x: %s)" % (k, rng.randint(0, 3), val(rng)),
            "    r%s.put(%s, front: true)" % (k, val(rng)),
            "    r%s.put(front: %s, x: %s, count: %d)" % (k, rng.choice(["true", "false"]), val(rng), rng.randint(0, 2))]
    body = ["    mut r%s := Reg%s[%s](items: [], c: Ct%s(n: %d))" % (k, k, ty, k, rng.randint(0, 5))]
    body += rng.sample(puts, rng.randint(1, 4))
    body += ["    print(r%s.items)" % k, "    print(%s)" % rng.choice(["r%s.show()" % k, 'r%s.show(sep: "|")' % k]),
             '    print(r%s.c.said(pre: "#"))' % k, "    mut cs%s := [Ct%s(n: 1), Ct%s(n: %d)]" % (k, k, k, rng.randint(0, 9)),
             "    cs%s[0].bump(times: %d, by: %d)" % (k, rng.randint(0, 3), rng.randint(-2, 3)), "    cs%s[1].bump()" % k,
             '    print([c.said(post: ".") for c in cs%s])' % k, "    print(sized%s(cs%s[0]))" % (k, k),
             "    print(sized%s(scale: %d, x: cs%s[1]))" % (k, rng.randint(0, 5), k)]
    return decls, body


def shape_with_spawn_methods(rng, k):
    # A record holding a mutex whose method changes it in a `with` block,
    # reached by tasks of a group through a function that calls the
    # method with a label, and by the main task with and without one.
    fee = rng.randint(0, 2)
    decls = template('''struct Bank@K
    name str
    bal Mutex[int]

fn Bank@K.deposit(self, n int, fee int = 0) int
    with self.bal as mut v
        v += n - fee
    n

fn dep@K(b Bank@K, n int) int
    b.deposit(n, fee: @F)

fn Bank@K.total(self) int
    self.bal.get()
''', k, F=fee)
    body = ["    b%s := Bank%s(name: \"b\", bal: Mutex[int](%d))" % (k, k, rng.randint(0, 20)),
            "    mut g%s := TaskGroup[int]()" % k, "    for i in 1..=%d" % rng.randint(1, 4),
            "        g%s.add(spawn dep%s(b%s, i))" % (k, k, k), "    print((g%s.wait_all() else []).sum())" % k,
            "    print(b%s.total())" % k,
            "    print(%s)" % rng.choice(["b%s.deposit(fee: %d, n: %d)" % (k, rng.randint(0, 3), rng.randint(0, 9)),
                                         "b%s.deposit(%d)" % (k, rng.randint(0, 9))]),
            "    t%s := spawn dep%s(b%s, %d)" % (k, k, k, rng.randint(0, 99)), "    print(t%s.wait() else -1)" % k,
            "    with b%s.bal as mut v%s" % (k, k), "        v%s *= %d" % (k, rng.randint(1, 3)), "    print(b%s.total())" % k]
    return decls, body


def shape_assoc_layers(rng, k):
    # A trait with an associated function and defaults calling it and each
    # other, a supertrait adding defaults over them, implemented by a plain
    # and a generic record (one overriding a default), reached through two
    # layers of bounded generic functions and a bounded generic record.
    decls = template('''trait Base@K
    fn unit() Self
    fn weight(self) int
    fn heavier(self, by int) int
        self.weight() + by
    fn twice(self) int
        self.heavier(self.weight())

trait Top@K Base@K
    fn tag(self) str
        "w{self.weight()} t{self.twice()}"

struct Nut@K
    n int

impl Base@K for Nut@K
    fn unit() Nut@K
        Nut@K(n: @U)
    fn weight(self) int
        self.n

impl Top@K for Nut@K

struct Bag@K[T]
    items List[T]
    extra int

impl Base@K for Bag@K[T]
    fn unit() Bag@K[T]
        Bag@K[T](items: [], extra: 1)
    fn weight(self) int
        self.items.len() + self.extra
    fn twice(self) int
        self.weight() * 3

impl Top@K for Bag@K[T]

fn inner@K[T Top@K](x T) str
    "{x.tag()} {T.unit().weight()}"

fn outer@K[T Top@K](xs List[T]) List[str]
    [inner@K(x) for x in xs]

struct Shelf@K[T Top@K]
    row List[T]

fn Shelf@K.total(self) int
    mut t := 0
    for x in self.row
        t += x.twice()
    t
''', k, U=rng.randint(0, 5))
    nut = lambda: "Nut%s(n: %d)" % (k, rng.randint(-3, 9))
    bag = lambda: "Bag%s[int](items: [%s], extra: %d)" % (k, ", ".join(str(rng.randint(0, 9)) for _ in range(rng.randint(0, 3))),
                                                          rng.randint(0, 4))
    body = ["    print(outer%s([%s, %s]))" % (k, nut(), nut()), "    print(outer%s([%s]))" % (k, bag()),
            "    print(Shelf%s[Nut%s](row: [%s, Nut%s.unit()]).total())" % (k, k, nut(), k),
            "    print(Shelf%s[Bag%s[int]](row: [%s]).total())" % (k, k, bag()),
            "    print(Nut%s.unit().heavier(%d))" % (k, rng.randint(0, 9))]
    return decls, body


def shape_loop_closure_lists(rng, k):
    # Closures made in `for` loops over lists, ranges, map items and
    # enumerations, each keeping its loop variables, stored in lists (and a
    # list of lists), called after the loops in another order.
    n = rng.randint(1, 4)
    words = ", ".join('"%s"' % rng.choice(["a", "bb", "ccc", ""]) for _ in range(rng.randint(1, 3)))
    body = ["    mut fs%s := List[fn(int) int]()" % k, "    for i in 0..%d" % n, "        fs%s.push(|x| x * i)" % k,
            "    mut gs%s := List[fn() str]()" % k, "    for w in [%s]" % words, "        gs%s.push(|| \"{w}!\")" % k,
            "    for i, w in [%s].enumerate()" % words, "        gs%s.push(|| \"{i}:{w}\")" % k,
            "    for key, v in {\"p\": %d, \"q\": %d}" % (rng.randint(0, 9), rng.randint(0, 9)),
            "        fs%s.push(|x| x + v)" % k, "        gs%s.push(|| key)" % k,
            "    mut rows%s := List[List[fn(int) int]]()" % k, "    for r in 0..%d" % rng.randint(1, 3),
            "        mut row := List[fn(int) int]()", "        for c in 0..%d" % rng.randint(1, 3),
            "            row.push(|x| x + r * 10 + c)", "        rows%s.push(row)" % k,
            "    print([f(%d) for f in fs%s])" % (rng.randint(0, 9), k), "    print([g() for g in gs%s])" % k,
            "    print([[f(%d) for f in row] for row in rows%s])" % (rng.randint(0, 5), k),
            "    print(fs%s[fs%s.len() - 1](%d))" % (k, k, rng.randint(0, 9))]
    return [], body


def shape_result_chains(rng, k):
    # Methods giving results of optionals and optionals of records, read
    # through `?.` chains, `?` and `else` across several methods in a row,
    # in failing functions and as values with a fallback.
    decls = template('''error struct Miss@K
    what str

struct Leaf@K
    v int?

struct Node@K
    leaf Leaf@K?
    name str

fn Node@K.find(self, key str) Leaf@K? ! Miss@K
    if key == ""
        return Miss@K(what: "empty key")
    if key == self.name then self.leaf else none

fn Node@K.child(self) Node@K? ! Miss@K
    if self.name == "root" then Node@K(leaf: Leaf@K(v: @V), name: "kid") else none

fn depth@K(n Node@K, key str) int ! Miss@K
    l := n.find(key)? else return -1
    l.v else -2

fn chain@K(n Node@K, key str) int ! Miss@K
    c := n.child()? else return -3
    (c.find(key)?)?.v else -4

fn soft@K(n Node@K, key str) int
    r := n.find(key) else e
        return e.what.len()
    r?.v else 0
''', k, V=rng.randint(0, 9))
    keys = ['"root"', '"kid"', '""', '"x"']
    node = lambda: rng.choice(['Node%s(leaf: Leaf%s(v: %d), name: "root")' % (k, k, rng.randint(0, 9)),
                               'Node%s(leaf: none, name: "root")' % k, 'Node%s(leaf: Leaf%s(v: none), name: "kid")' % (k, k)])
    body = []
    for j in range(2):
        body += ["    n%s_%d := %s" % (k, j, node()),
                 "    print(depth%s(n%s_%d, %s) else -9)" % (k, k, j, rng.choice(keys)),
                 "    print(chain%s(n%s_%d, %s) else -8)" % (k, k, j, rng.choice(keys)),
                 "    print(soft%s(n%s_%d, %s))" % (k, k, j, rng.choice(keys))]
    return decls, body


def shape_nested_match_binds(rng, k):
    # `match` inside a `match` arm, each binding payloads that guards of the
    # inner arms compare with the outer bindings, on enums, tuples and
    # optionals, with the inner match as the arm's value.
    decls = template('''enum Op@K
    Num(n int)
    Neg(inner Op@K)
    Pair(a int, b int)
    Nil

fn judge@K(o Op@K, lim int) str
    match o
        Op@K.Num(n) if n > lim =>
            match (n % 3, n)
                (0, m) if m > lim * 2 => "big3 {m}"
                (r, m) if r == lim % 3 => "same {r} {m}"
                _ => "num {n}"
        Op@K.Neg(inner) =>
            match inner
                Op@K.Num(x) if x == lim => "neg lim"
                Op@K.Pair(a, b) if a > b and a > lim => "neg pair {a - b}"
                Op@K.Neg(Op@K.Num(y)) => "double {y}"
                _ => "neg other"
        Op@K.Pair(a, b) =>
            got := [a, b].get(lim) else 100
            match got
                100 => "pair short"
                _ if got > a => "pair {got}"
                _ => "pair low {got}"
        _ => "nil or small"
''', k)
    def op(d=0):
        c = rng.randint(0, 3 if d < 2 else 2)
        if c == 0:
            return "Op%s.Num(%d)" % (k, rng.randint(-3, 12))
        if c == 1:
            return "Op%s.Pair(a: %d, b: %d)" % (k, rng.randint(-2, 9), rng.randint(-2, 9))
        if c == 2:
            return "Op%s.Nil" % k
        return "Op%s.Neg(%s)" % (k, op(d + 1))
    body = ["    print(judge%s(%s, %d))" % (k, op(), rng.randint(0, 3)) for _ in range(4)]
    return decls, body


def shape_with_generic(rng, k):
    # `with` blocks whose bodies call generic functions on the value held
    # (a list, a map and a record), give it to a bounded generic function
    # and take a closure's result; tasks do the same.
    decls = template('''trait Sized@K
    fn size(self) int

struct Box@K
    items List[int]

impl Sized@K for Box@K
    fn size(self) int
        self.items.len()

fn grow@K[T](mut xs List[T], x T, n int)
    for _ in 0..n
        xs.push(x)

fn count@K[K, V](m Map[K, V]) int
    m.len()

fn measure@K[T Sized@K](x T) int
    x.size() * 10

fn apply@K[T](x T, f fn(T) T) T
    f(x)

fn fill@K(m Mutex[List[int]], i int) int
    mut n := 0
    with m as mut xs
        grow@K(mut xs, i, 2)
        n = xs.len()
    n
''', k)
    body = ["    ml%s := Mutex[List[int]]([%d])" % (k, rng.randint(0, 9)),
            "    with ml%s as mut xs" % k, "        grow%s(mut xs, %d, %d)" % (k, rng.randint(0, 9), rng.randint(0, 3)),
            "        xs[0] = apply%s(xs[0], |v| v + %d)" % (k, rng.randint(1, 5)),
            "    mm%s := Mutex[Map[str, int]]({\"a\": 1})" % k, "    with mm%s as mut m" % k,
            "        m[\"b\"] = count%s(m) + %d" % (k, rng.randint(0, 5)), "        print(count%s(m))" % k,
            "    mb%s := Mutex[Box%s](Box%s(items: [1, 2]))" % (k, k, k), "    with mb%s as mut b" % k,
            "        grow%s(mut b.items, %d, 1)" % (k, rng.randint(0, 9)), "        print(measure%s(b))" % k,
            "    mut g%s := TaskGroup[int]()" % k, "    for i in 0..%d" % rng.randint(1, 3),
            "        g%s.add(spawn fill%s(ml%s, i))" % (k, k, k),
            "    print((g%s.wait_all() else []).len())" % k, "    print(ml%s.get().len())" % k,
            "    print(mm%s.get()[\"b\"])" % k, "    print(mb%s.get().items)" % k]
    return decls, body


def shape_par_maps(rng, k):
    # `par for` over a map's keys and values, in loops whose iterations
    # write their own element of a list sized beforehand, and in
    # comprehensions, with records and lists as the values.
    n = rng.randint(0, 5)
    decls = ["struct Cell%s" % k, "    w int", "    tags List[str]", ""]
    body = ["    mut m%s := Map[str, int]()" % k] + ['    m%s["k%d"] = %d' % (k, i, rng.randint(-9, 9)) for i in range(n)]
    body += ["    print([v * 2 par for v in m%s.values()])" % k,
             "    print([key.len() par for key in m%s.keys()])" % k,
             "    cells%s := {%s}" % (k, ", ".join('%d: Cell%s(w: %d, tags: ["t%d"])' % (i, k, rng.randint(0, 9), i)
                                            for i in range(rng.randint(1, 3)))),
             "    print([c.w + c.tags.len() par for c in cells%s.values()])" % k,
             "    ks%s := cells%s.keys()" % (k, k), "    mut out%s := [0 for _ in ks%s]" % (k, k),
             "    par for j in 0..ks%s.len()" % k,
             "        out%s[j] = (cells%s.get(ks%s[j]) else Cell%s(w: -1, tags: [])).w * %d" % (k, k, k, k, rng.randint(1, 4)),
             "    print(out%s)" % k, "    mut big%s := [false for _ in ks%s]" % (k, k),
             "    par for j in 0..ks%s.len()" % k, "        big%s[j] = (cells%s.get(ks%s[j]) else Cell%s(w: 0, tags: [])).w > %d" % (k, k, k, k, rng.randint(0, 9)),
             "    print(big%s)" % k]
    return decls, body


def shape_interp_types(rng, k):
    # Interpolation of a value of every type: each scalar, sized kinds,
    # `f32`, `char`, `bytes`, lists, maps, sets, tuples, optionals with and
    # without a value, results taken apart, enums with and without
    # payloads, records holding all of these, and nested holes.
    decls = template('''enum Mood@K
    Calm
    Loud(level int)
    Named(who str, n float)

struct Rec@K
    id int
    mood Mood@K
    tags List[str]
    opt int?
    pair (str, bool)

error struct Bad@K
    why str

fn maybe@K(n int) int ! Bad@K
    if n < 0
        return Bad@K(why: "neg")
    n * 2
''', k)
    n = rng.randint(-3, 9)
    vals = ["%d" % n, "(%d).to_u8()" % rng.randint(0, 255), "(%d).to_i16()" % rng.randint(-999, 999),
            "(%d).to_u64()" % rng.randint(0, 9999), "%d.%d" % (rng.randint(-9, 9), rng.randint(0, 99)),
            "(%d.5).to_f32()" % rng.randint(0, 9), "'%s'" % rng.choice("aZ%"), '"s%d"' % n, rng.choice(["true", "false"]),
            "[%d, %d]" % (n, n + 1), '["x", ""]', '{"a": %d}' % n, "{%d, %d}" % (n, n + 2), '(%d, "t", 1.5)' % n,
            "[%d].get(%d)" % (n, rng.randint(0, 1)), "maybe%s(%d) else -1" % (k, n), "Mood%s.Calm" % k,
            "Mood%s.Loud(level: %d)" % (k, n), 'Mood%s.Named(who: "q", n: 2.5)' % k,
            'Rec%s(id: %d, mood: Mood%s.Loud(level: 1), tags: ["a"], opt: %s, pair: ("p", true))' % (k, n, k, rng.choice(["none", "3"])),
            "[Mood%s.Calm, Mood%s.Loud(level: 2)]" % (k, k), "[[1], []]", '"in{%d}ner"' % n, 'b"hi"']
    rng.shuffle(vals)
    # A value with braces or quotes of its own is bound first; the others
    # stand in the holes as written.
    body, holes = [], []
    for j, v in enumerate(vals):
        if any(c in v for c in '{}"'):
            body.append("    h%s_%d := %s" % (k, j, v))
            v = "h%s_%d" % (k, j)
        holes.append("{%s}" % v)
    for i in range(0, len(holes), 3):
        body.append('    print("%s")' % " | ".join(holes[i:i + 3]))
    body += ["    v%s := maybe%s(%d) else e" % (k, k, rng.randint(-2, 3)), '        print("err {e.why}")', "        -1",
             '    print("ok {v%s}")' % k]
    return decls, body


def shape_bounded_closures(rng, k):
    # Generic functions under a trait bound called through closures: given
    # to a generic function, given back by a bounded one, kept in a list
    # beside a plain literal, and a default method reached through them.
    decls = template('''trait Scored@K
    fn score(self) int
    fn badge(self) str
        "s{self.score()}"

struct Pl@K
    name str
    pts int

impl Scored@K for Pl@K
    fn score(self) int
        self.pts

impl Scored@K for int
    fn score(self) int
        self * 2

fn best@K[T Scored@K](xs List[T]) int
    mut b := -1
    for x in xs
        if x.score() > b
            b = x.score()
    b

fn via@K[T](xs List[T], f fn(List[T]) int) int
    f(xs)

fn ranker@K[T Scored@K]() fn(List[T]) int
    |xs| best@K(xs)

fn badges@K[T Scored@K](xs List[T]) List[str]
    xs.map(|x| x.badge())

fn scaled@K[T Scored@K](by int) fn(T) int
    |x| x.score() * by
''', k)
    body = template('''    ps@K := [Pl@K(name: "a", pts: @A), Pl@K(name: "b", pts: @B)]
    print(via@K(ps@K, |xs| best@K(xs)))
    print(via@K([@C, 1], |xs List[int]| best@K(xs) + 1))
    r@K := ranker@K[Pl@K]()
    print(r@K(ps@K))
    f@K := |p Pl@K| best@K([p, p])
    print(f@K(ps@K[0]))
    print(badges@K(ps@K))
    print(badges@K([5]))
    s@K := scaled@K[int](3)
    print([s@K(n) for n in [1, 2]])
    print([g(ps@K) for g in [ranker@K[Pl@K](), |xs List[Pl@K]| xs.len()]])''', k, A=rng.randint(-5, 9), B=rng.randint(0, 9), C=rng.randint(-3, 9))
    return decls, body


def shape_generic_enum_methods(rng, k):
    # Methods of generic enums with payloads: recursive ones, one with a
    # type parameter of its own giving another instance, a `mut self` one
    # that replaces the value, and guards on a payload.
    decls = template('''enum Tree@K[T]
    Leaf(v T)
    Node(l Tree@K[T], r Tree@K[T])
    Empty

fn Tree@K.count(self) int
    match self
        Leaf(_) => 1
        Node(l, r) => l.count() + r.count()
        Empty => 0

fn Tree@K.first(self) T?
    match self
        Leaf(v) => v
        Node(l, r) => l.first() else return r.first()
        Empty => none

fn Tree@K.items(self) List[T]
    match self
        Leaf(v) => [v]
        Node(l, r) =>
            mut xs := l.items()
            xs.extend(r.items())
            xs
        Empty => []

fn Tree@K.map_to[U](self, f fn(T) U) Tree@K[U]
    match self
        Leaf(v) => Tree@K.Leaf(f(v))
        Node(l, r) => Tree@K.Node(l: l.map_to(f), r: r.map_to(f))
        Empty => Tree@K.Empty

fn Tree@K.grow(mut self, v T)
    self = Tree@K.Node(l: self, r: Tree@K.Leaf(v))

enum Ev@K[T]
    Got(v T, at int)
    Lost(why str)

fn Ev@K.or(self, d T) T
    match self
        Got(v, _) => v
        Lost(_) => d

fn Ev@K.label(self) str
    match self
        Got(v, at) if at > 3 => "late {v}"
        Got(v, at) => "got {v}@{at}"
        Lost(w) => "lost {w}"

fn empty@K() Tree@K[str]
    Tree@K.Empty
''', k)
    body = template('''    mut t@K := Tree@K.Node(l: Tree@K.Leaf(@A), r: Tree@K.Node(l: Tree@K.Empty, r: Tree@K.Leaf(@B)))
    print(t@K.count())
    print(t@K.first() else -1)
    print(t@K.items())
    s@K := t@K.map_to(|v int| "n{v}")
    print(s@K.items())
    t@K.grow(8)
    print(t@K.items())
    e@K := empty@K()
    print(e@K.first() else "none")
    print(e@K.count())
    for ev in [Ev@K.Got(v: @C, at: @D), Ev@K.Lost(why: "w"), Ev@K.Got(v: 1, at: 0)]
        print(ev.label())
        print(ev.or(0))''', k, A=rng.randint(-5, 9), B=rng.randint(0, 9), C=rng.randint(0, 9), D=rng.randint(0, 6))
    return decls, body


def shape_generic_tuple_guards(rng, k):
    # `match` on tuples of a generic enum and a plain one with guards over
    # both payloads and an optional fallback, a tuple parameter matched
    # whole, and an arm that compares a bound enum.
    decls = template('''enum Op@K[T]
    Some(v T)
    Nil

enum Car@K
    Gone
    Slow(speed int)
    Fast(speed int, lane int)

fn act@K(s Op@K[int], c Car@K, extra int?) str
    match (s, c)
        (Op@K.Nil, Car@K.Gone) => "empty"
        (Op@K.Some(t), Car@K.Fast(sp, l)) if sp > t and l > 0 => "run {l}"
        (Op@K.Some(t), Car@K.Slow(sp)) if t * sp > (extra else 4) => "go {t * sp}"
        (Op@K.Some(t), _) if t < 2 => "brake"
        (Op@K.Nil, Car@K.Fast(_, l)) => "lane {l}"
        (_, Car@K.Slow(_)) => "slow"
        _ => "wait"

fn pick@K(p (Car@K, Op@K[str])) str
    match p
        (Car@K.Fast(a, b), Op@K.Some(w)) if a > b => "{w}{a}"
        (Car@K.Slow(n), Op@K.Some(w)) => w.repeat(n % 3)
        (c, Op@K.Nil) if c == Car@K.Gone => "gone"
        _ => "-"
''', k)
    body = template('''    for s in [Op@K.Some(@A), Op@K.Nil, Op@K.Some(@B)]
        for c in [Car@K.Gone, Car@K.Slow(3), Car@K.Fast(speed: 7, lane: 1)]
            print(act@K(s, c, none))
            print(act@K(s, c, @C))
    ps@K := [(Car@K.Fast(speed: @D, lane: 2), Op@K.Some("x")), (Car@K.Slow(4), Op@K.Some("y")), (Car@K.Gone, Op@K[str].Nil)]
    print([pick@K(p) for p in ps@K])''', k, A=rng.randint(0, 6), B=rng.randint(0, 6), C=rng.randint(0, 30), D=rng.randint(0, 5))
    return decls, body


def shape_generic_method_labels(rng, k):
    # Defaults and labels on methods of generic records: arguments given by
    # position, by label in any order and left out, a method with a type
    # parameter of its own, and calls on list elements.
    decls = template('''struct Ring@K[T]
    items List[T]
    cap int

fn Ring@K.put(mut self, x T, times int = 1, front bool = false)
    mut n := times
    while n > 0
        n -= 1
        self.items.insert(if front then 0 else self.items.len(), x)
    while self.items.len() > self.cap
        self.items.remove_at(0)

fn Ring@K.peek(self, d T, at int = 0) T
    self.items.get(at) else d

fn Ring@K.show(self, sep str = ",", pre str = "") str
    body := ["{x}" for x in self.items].join(sep)
    "{pre}{body}"

fn Ring@K.pick[U](self, f fn(T) U, skip int = 0) List[U]
    mut out := List[U]()
    for i, x in self.items.enumerate()
        if i >= skip
            out.push(f(x))
    out

struct Pair@K[A, B]
    a A
    b B

fn Pair@K.with_a(self, a A, keep bool = true) Pair@K[A, B]
    if keep
        return self
    Pair@K(a: a, b: self.b)
''', k)
    body = template('''    mut r@K := Ring@K[int](items: [], cap: @A)
    r@K.put(2)
    r@K.put(3, times: @B)
    r@K.put(x: 9, front: true)
    r@K.put(1, front: true, times: 3)
    print(r@K.show())
    print(r@K.show(pre: "r=", sep: " "))
    print(r@K.peek(-1))
    print(r@K.peek(at: 99, d: -1))
    print(r@K.pick(|v| v * 2, skip: @C))
    print(r@K.pick(skip: 2, f: |v| v > 1))
    mut w@K := Ring@K[str](items: ["a"], cap: 2)
    w@K.put("b", times: 2)
    print(w@K.show(sep: "|"))
    print(w@K.pick(|s| s.len()))
    p@K := Pair@K(a: 1, b: "x")
    print(p@K.with_a(5).a)
    print(p@K.with_a(keep: false, a: 6).a)
    rs@K := [Ring@K[int](items: [1], cap: 1), r@K]
    print([x.show(pre: ">") for x in rs@K])''', k, A=rng.randint(1, 6), B=rng.randint(0, 3), C=rng.randint(0, 4))
    return decls, body


def shape_map_list_chains(rng, k):
    # Optional chains over maps of lists of records with optional fields,
    # and a map of lists of maps of optionals read through `else none`.
    decls = template('''struct It@K
    name str
    tag str?
    subs List[int]

struct Db@K
    by Map[str, List[It@K]]
    nested Map[str, List[Map[str, It@K?]]]

fn find@K(d Db@K, k str, i int) It@K?
    d.by.get(k)?.get(i)

fn tag_len@K(d Db@K, k str, i int) int?
    find@K(d, k, i)?.tag?.len()

fn deep@K(d Db@K, k str, i int, j str) int
    (d.nested.get(k)?.get(i)?.get(j) else none)?.subs.first() else -1
''', k)
    body = template('''    a@K := It@K(name: "a", tag: @TAG, subs: [@A, 5])
    b@K := It@K(name: "b", tag: none, subs: [])
    d@K := Db@K(by: {"x": [a@K, b@K], "y": []}, nested: {"n": [{"p": a@K, "q": none}], "m": []})
    for k in ["x", "y", "z"]
        for i in 0..3
            print("{k}{i} {find@K(d@K, k, i)?.name else "-"} {tag_len@K(d@K, k, i) else -1}")
    print(deep@K(d@K, "n", 0, "p"))
    print(deep@K(d@K, "n", 0, "q"))
    print(deep@K(d@K, "n", 1, "p"))
    print(deep@K(d@K, "m", 0, "p"))
    print(d@K.by.get("x")?.last()?.subs.last() else 0)
    print(d@K.by["x"].first()?.tag else "untagged")''', k, A=rng.randint(0, 9), TAG=rng.choice(['"tt"', '""', 'none']))
    return decls, body


def shape_try_closures_gens(rng, k):
    # Errors passed on by `?` inside closures and local functions given to a
    # generic failing function, in interpolation holes, and generators
    # that handle a failure with `continue` or yield `none` for it.
    decls = template('''error enum Pe@K
    Bad(s str)
    Neg(n int)

fn num@K(s str) int ! Pe@K
    n := s.to_int() else return Pe@K.Bad(s: s)
    if n < 0
        return Pe@K.Neg(n: n)
    n

fn nums@K(xs List[str]) Seq[int]
    for x in xs
        n := num@K(x) else continue
        yield n

fn good@K(xs List[str]) Seq[int?]
    for x in xs
        n := num@K(x) else
            yield none
            continue
        yield n

fn sum@K(xs List[str]) int ! Pe@K
    mut t := 0
    for x in xs
        t += num@K(x)?
    for n in nums@K(xs)
        t += n
    t

fn via@K[T](xs List[str], f fn(str) T ! Pe@K) List[T] ! Pe@K
    mut out := List[T]()
    for x in xs
        out.push(f(x)?)
    out
''', k)
    body = template('''    print(sum@K(["1", @W]) else -1)
    v@K := sum@K(["1", "x"]) else e
        match e
            Pe@K.Bad(s) => s.len()
            Pe@K.Neg(n) => n
    print(v@K)
    print([x else -1 for x in good@K(["1", "y", "-2"])])
    dbl@K := |s str| num@K(s)? * 2
    print(via@K(["3", "4"], dbl@K) else [])
    print(via@K(["3", @W], dbl@K) else [0])
    both@K := |s str| "{num@K(s)?}/{num@K("{s}0")?}"
    print(via@K(["5"], both@K) else ["?"])
    fn loc@K(s str) !int
        num@K(s)? + 1
    print(via@K(["8", "9"], loc@K) else [])''', k, W=rng.choice(['"2"', '"x"', '"-4"', '"07"']))
    return decls, body


def shape_two_mutexes(rng, k):
    # Nested `with` blocks over two mutexes: fields of a record reached by
    # tasks through a method, and two mutexes of a list and a map taken in
    # one order by tasks that leave the loop by `break`.
    decls = template('''struct Bank@K
    names Mutex[Map[str, int]]
    log Mutex[List[str]]

fn Bank@K.move(self, who str, n int) int
    mut left := 0
    with self.names as mut m
        with self.log as mut l
            m[who] = (m.get(who) else 0) + n
            l.push("{who}+{n}")
            left = m[who]
    left

fn move@K(b Bank@K, who str, n int) int
    b.move(who, n)

fn pour@K(a Mutex[List[int]], b Mutex[Map[int, int]], k int) int
    mut got := 0
    for i in 0..3
        with a as mut xs
            with b as mut m
                if xs.len() > 20
                    break
                xs.push(k * 10 + i)
                m[k] = (m.get(k) else 0) + i
                got += 1
    got
''', k)
    body = template('''    bk@K := Bank@K(names: Mutex(Map[str, int]()), log: Mutex(List[str]()))
    mut g@K := TaskGroup[int]()
    for i in 0..@A
        g@K.add(spawn move@K(bk@K, ["x", "y"][i % 2], i + 1))
    rs@K := g@K.wait_all() else return
    print(rs@K.len())
    nm@K := bk@K.names.get()
    print("{nm@K.get("x") else 0} {nm@K.get("y") else 0}")
    print(bk@K.log.get().len())
    a@K := Mutex(List[int]())
    b@K := Mutex(Map[int, int]())
    mut h@K := TaskGroup[int]()
    for k in 0..@B
        h@K.add(spawn pour@K(a@K, b@K, k))
    print((h@K.wait_all() else []).sum())
    with a@K as mut xs
        with b@K as mut m
            xs.sort()
            print("{xs.len()} {m.len()} {m.values().sum()}")''', k, A=rng.randint(1, 5), B=rng.randint(1, 4))
    return decls, body


def shape_sync_payloads(rng, k):
    # Channels and mutexes held by enum variants and by a record that holds
    # the enum, given to tasks that match it and `with` its mutex; a trait
    # over the record reached through a bounded generic, and literals that
    # count their calls in a `ref` cell they capture.
    n, cap = rng.randint(1, 4), rng.randint(1, 3)
    decls = template('''enum Sink@K
    Pipe(c Channel[int])
    Pool(m Mutex[List[int]])
    Drop

struct Hub@K
    sink Sink@K
    name str

struct Tally@K
    n int

trait Named@K
    fn label(self) str
    fn shout(self) str
        self.label().to_upper()

impl Named@K for Hub@K
    fn label(self) str
        self.name

fn put@K(s Sink@K, v int) int
    match s
        Sink@K.Pipe(c) =>
            c.send(v)
            1
        Sink@K.Pool(m) =>
            with m as mut xs
                xs.push(v)
            2
        Sink@K.Drop => 0

fn feed@K(h Hub@K, from int) int
    mut t := 0
    for i in from..from + @N
        t += put@K(h.sink, i)
    t

fn tags@K[T Named@K](xs List[T]) List[str]
    [x.shout() for x in xs]
''', k, N=n)
    body = template('''    ch@K := Channel[int](@C)
    pool@K := Mutex(List[int]())
    hubs@K := [Hub@K(sink: Sink@K.Pool(pool@K), name: "p"), Hub@K(sink: Sink@K.Drop, name: "d")]
    mut g@K := TaskGroup[int]()
    for i, h in hubs@K.enumerate()
        g@K.add(spawn feed@K(h, i * 10))
    print((g@K.wait_all() else []).sum())
    with pool@K as mut xs
        xs.sort()
        print(xs)
    pt@K := spawn feed@K(Hub@K(sink: Sink@K.Pipe(ch@K), name: "c"), 5)
    mut got@K := 0
    for _ in 0..@N
        got@K += ch@K.recv() else 0
    sent@K := pt@K.wait() else -1
    print("{got@K} {sent@K}")
    print(tags@K(hubs@K))
    calls@K := ref Tally@K(n: 0)
    fn bump@K(d int)
        calls@K.n += d
    fn halve@K(d int)
        calls@K.n -= d * 2
    fs@K := [bump@K, halve@K]
    for f in fs@K
        f(@C)
    peek@K := |d int| calls@K.n + d
    bump@K(1)
    print("{calls@K.n} {peek@K(1)}")''', k, N=n, C=cap)
    return decls, body


def shape_enum_steps(rng, k):
    # A module's enum whose methods give back enums and a failing one whose
    # error enum is matched in the program, read through a record whose
    # trait's default method is called through `any` beside an override.
    mod = "lt%s" % k
    left, stuck = rng.randint(1, 3), rng.randint(0, 4)
    module = template('''pub enum Light
    Red
    Green
    Amber(left int)

pub error enum Jam
    Stuck(at int)
    Off

pub fn Light.next(self) Light
    match self
        Light.Red => Light.Green
        Light.Green => Light.Amber(left: @L)
        Light.Amber(left) => if left > 1 then Light.Amber(left: left - 1) else Light.Red

pub fn Light.is_red(self) bool
    match self
        Light.Red => true
        Light.Green | Light.Amber => false

pub fn Light.step(self, n int) Light ! Jam
    if n < 0
        return Jam.Off
    mut l := self
    for i in 0..n
        l = l.next()
        if i == @S and l.is_red()
            return Jam.Stuck(at: i)
    l
''', k, L=left, S=stuck)
    decls = template('''use lt@K

trait Shown@K
    fn name(self) str
    fn shout(self) str
        "{self.name().to_upper()}!"

struct Pole@K
    light lt@K.Light
    id int

impl Shown@K for Pole@K
    fn name(self) str
        match self.light
            lt@K.Light.Red => "red{self.id}"
            lt@K.Light.Green => "green{self.id}"
            lt@K.Light.Amber(left) => "amber{left}"

struct Tag@K
    t str

impl Shown@K for Tag@K
    fn name(self) str
        self.t
    fn shout(self) str
        "<{self.t}>"

fn run@K(p Pole@K, n int) str
    l := p.light.step(n) else e
        match e
            lt@K.Jam.Stuck(at) => return "stuck {at}"
            lt@K.Jam.Off => return "off"
    Pole@K(light: l, id: p.id).shout()
''', k)
    ns = ", ".join(str(rng.randint(-1, 8)) for _ in range(rng.randint(2, 5)))
    body = template('''    mut xs@K := List[any Shown@K]()
    xs@K.push(Pole@K(light: lt@K.Light.Amber(left: @L), id: 1))
    xs@K.push(Tag@K(t: "x"))
    for x in xs@K
        print("{x.shout()} {x.name()}")
    for n in [@NS]
        print(run@K(Pole@K(light: lt@K.Light.Green, id: n), n))
    print(lt@K.Light.Amber(left: @L).next().next().is_red())''', k, L=left, NS=ns)
    return decls, body, (mod, module)


def shape_task_item_lists(rng, k):
    # Tasks giving lists of records gathered by a group, local functions
    # that capture loop variables (one per iteration, kept in a list), and
    # optionals nested in the lists of a map behind a mutex, read by `?`.
    n, m = rng.randint(1, 4), rng.randint(1, 5)
    decls = template('''struct Item@K
    name str
    qty int

fn make@K(n int) List[Item@K]
    [Item@K(name: "i{j}", qty: j * @M) for j in 0..n]

fn pick@K(m Map[str, List[int?]], key str) int?
    xs := m.get(key)?
    xs.first()?
''', k, M=m)
    body = template('''    mut g@K := TaskGroup[List[Item@K]]()
    for n in 1..@N + 1
        g@K.add(spawn make@K(n))
    lists@K := g@K.wait_all() else []
    print(lists@K.len())
    box@K := Mutex(Map[str, List[int?]]())
    for items in lists@K
        for it in items
            fn note@K(d int) int
                it.qty + d
            with box@K as mut mm
                if not mm.contains(it.name)
                    mm[it.name] = []
                mm[it.name].push(note@K(@M))
                mm[it.name].push(none)
    with box@K as mut mm
        print(pick@K(mm, "i0") else -1)
        print(pick@K(mm, "zz") else -1)
        print("{mm.len()} {mm.get("i1")}")
    mut fs@K := List[fn() int]()
    for i in 0..@N
        fn at@K() int
            i * @M
        fs@K.push(at@K)
    print([f() for f in fs@K])''', k, N=n, M=m)
    return decls, body


def shape_optional_field_generics(rng, k):
    # Generic functions over records with optional fields, some defaulted
    # to `none`: a key function reads a field through `?.` and `else`, the
    # records are sorted by it, grouped into a map of lists and the first
    # present field found.
    ty, val = rng.choice(SCALARS[:3])
    decls = ["struct In%s" % k, "    name str", "    v %s?" % ty, "    note str? = none", "    kids List[In%s] = []" % k, "",
             "fn firsts%s[T, U](xs List[T], f fn(T) U?) U?" % k, "    for x in xs", "        got := f(x) else continue",
             "        return got", "    none", "",
             "fn groups%s[T](xs List[T], key fn(T) str?) Map[str, List[T]]" % k, "    mut m := Map[str, List[T]]()",
             "    for x in xs", '        g := key(x) else "-"', "        if not m.contains(g)", "            m[g] = []", "        m[g].push(x)",
             "    m", "",
             "fn present%s[T](xs List[T?]) List[T]" % k, "    mut out := List[T]()", "    for x in xs",
             "        out.push(x else continue)", "    out", "",
             "fn note_len%s(r In%s) int?" % (k, k), "    n := r.note?", "    n.len()", "",
             "fn kid_v%s(r In%s) %s?" % (k, k, ty), "    c := r.kids.first()?", "    c.v", ""]
    items = []
    for i in range(rng.randint(1, 4)):
        parts = ['name: "n%d"' % i, "v: %s" % (val(rng) if rng.random() < 0.6 else "none")]
        if rng.random() < 0.5:
            parts.append('note: "t%d"' % rng.randint(0, 3))
        if rng.random() < 0.3:
            parts.append('kids: [In%s(name: "c", v: %s)]' % (k, val(rng)))
        items.append("In%s(%s)" % (k, ", ".join(parts)))
    body = ["    xs%s := [%s]" % (k, ", ".join(items)),
            "    print(firsts%s(xs%s, |r| r.v))" % (k, k),
            "    print(firsts%s(xs%s, note_len%s) else -1)" % (k, k, k),
            "    print(firsts%s(xs%s, |r| kid_v%s(r)))" % (k, k, k),
            "    g%s := groups%s(xs%s, |r| r.note)" % (k, k, k),
            "    for key in g%s.keys().sorted()" % k, '        print("{key}: {[r.name for r in g%s[key]]}")' % k,
            "    print(present%s([r.v for r in xs%s]))" % (k, k),
            "    print(present%s([note_len%s(r) for r in xs%s]))" % (k, k, k),
            '    print("{xs%s[0].v} {xs%s[0].note} {xs%s.last()?.kids.len() else 0}")' % (k, k, k)]
    return decls, body


def shape_trait_generic_helpers(rng, k):
    # A trait whose implementors carry generic methods of their own, reached
    # by bounded generic functions that call the trait's methods and the
    # generic methods of the concrete type; now and then the generic method
    # is written in the trait itself, which both commands refuse.
    n = rng.randint(1, 9)
    in_trait = rng.random() < 0.2
    decls = ["trait Src%s" % k, "    fn at(self, i int) int", "    fn size(self) int", "        %d" % rng.randint(1, 4)]
    if in_trait:
        decls += ["    fn mapped[U](self, f fn(int) U) List[U]", "        [f(self.at(i)) for i in 0..self.size()]"]
    decls += ["",
              "struct Ramp%s" % k, "    base int", "",
              "impl Src%s for Ramp%s" % (k, k), "    fn at(self, i int) int", "        base + i * %d" % n, "",
              "struct Fixed%s" % k, "    xs List[int]", "",
              "impl Src%s for Fixed%s" % (k, k), "    fn at(self, i int) int", "        xs[i % xs.len()]",
              "    fn size(self) int", "        xs.len()", "",
              "fn Fixed%s.each[U](self, f fn(int) U) List[U]" % k, "    [f(x) for x in xs]", "",
              "fn Ramp%s.fold[A](self, start A, f fn(A, int) A) A" % k, "    mut a := start",
              "    for i in 0..self.size()", "        a = f(a, self.at(i))", "    a", "",
              "fn total%s[S Src%s](s S) int" % (k, k), "    mut t := 0", "    for i in 0..s.size()", "        t += s.at(i)", "    t", "",
              "fn texts%s[S Src%s, U](s S, f fn(int) U) List[str]" % (k, k), '    ["{f(s.at(i))}" for i in 0..s.size()]', ""]
    b = rng.randint(-5, 20)
    body = ["    r%s := Ramp%s(base: %d)" % (k, k, b), "    f%s := Fixed%s(xs: [%s])" % (k, k, ", ".join(str(rng.randint(0, 9)) for _ in range(rng.randint(1, 4)))),
            "    print(total%s(r%s) + total%s(f%s))" % (k, k, k, k),
            "    print(f%s.each(|x| x > %d))" % (k, n), '    print(f%s.each(|x| "<{x}>"))' % k,
            '    print(r%s.fold("", |a str, x int| "{a}{x},"))' % k, "    print(r%s.fold(1.5, |a float, x int| a + x.to_float()))" % k,
            "    print(texts%s(r%s, |x| x * 2))" % (k, k), "    print(texts%s(f%s, |x| x == %d))" % (k, k, n)]
    if in_trait:
        body.append("    print(r%s.mapped(|x| x - 1))" % k)
    return decls, body


def shape_module_try_chain(rng, k):
    # `?` through two modules: the first's failing function gives a tuple,
    # the second passes its error on with `?` and maps it into its own
    # error enum, the program passes both on, matches them and falls back.
    a, b = "ta%s" % k, "tb%s" % k
    lim = rng.randint(1, 6)
    mod_a = ["pub error struct Low", "    pub at int", "",
             "pub fn split(n int) (int, str) ! Low", "    if n < %d" % lim, "        return Low(at: n)",
             '    (n * 2, "n{n}")', "",
             "pub fn pairs(xs List[int]) List[(int, str)] ! Low", "    [split(x)? for x in xs]", ""]
    mod_b = ["use %s" % a, "", "pub error enum Why", "    Short(at int)", "    Empty", "",
             "pub fn first(xs List[int]) (int, str) ! Why", "    if xs.len() == 0", "        return Why.Empty",
             "    v := %s.split(xs[0]) else e" % a, "        return Why.Short(at: e.at)", "    v", "",
             "pub fn sum(xs List[int]) int ! %s.Low" % a, "    mut t := 0", "    for n, _ in %s.pairs(xs)?" % a, "        t += n",
             "    t", ""]
    decls = ["use %s" % a, "use %s" % b, "use %s as q%s" % (b, k), "",
             "fn both%s(xs List[int]) str ! q%s.Why" % (k, k), "    n, s := q%s.first(xs)?" % k,
             '    "{n}/{s}"', "",
             "fn total%s(xs List[int]) int ! %s.Low" % (k, a), "    %s.sum(xs)? + %s.split(%d)?.0" % (b, a, lim + rng.randint(0, 3)), ""]
    xs = "[%s]" % ", ".join(str(rng.randint(0, 9)) for _ in range(rng.randint(0, 3)))
    body = ["    s%s := both%s(%s) else e" % (k, k, xs), "        match e",
            '            %s.Why.Short(at) if at > %d => "short {at}"' % (b, lim // 2),
            '            q%s.Why.Short(at) => "shorter {at}"' % k, '            %s.Why.Empty => "empty"' % b, "    print(s%s)" % k,
            "    print(total%s(%s) else -1)" % (k, xs),
            "    t%s := total%s(%s) else e" % (k, k, xs), '        print("low {e.at}")', "        return", "    print(t%s)" % k]
    return decls, body, [(a, mod_a), (b, mod_b)]


def shape_reexport(rng, k):
    # A module building on another's type, used beside it; now and then the
    # middle one tries to pass its import on with `pub use`, which both refuse.
    geo, mid = "geo%s" % k, "mid%s" % k
    x = rng.randint(-9, 9)
    decls = ["use %s" % geo, "use %s" % mid]
    body = ["    p%s := %s.make(%d)" % (k, mid, x), "    print(p%s.sum())" % k,
            "    q%s := %s.P(x: %d, y: p%s.y)" % (k, geo, rng.randint(0, 9), k), "    print(%s.twice(q%s).x)" % (mid, k)]
    geo_mod = ["pub struct P", "    pub x int", "    pub y int", "", "pub fn P.sum(self) int", "    self.x + self.y", ""]
    mid_mod = [("pub use %s" if rng.random() < 0.25 else "use %s") % geo, "",
               "pub fn make(x int) %s.P" % geo, "    %s.P(x: x, y: x * 2)" % geo, "",
               "pub fn twice(p %s.P) %s.P" % (geo, geo), "    %s.P(x: p.x * 2, y: p.y * 2)" % geo, ""]
    return decls, body, [(geo, geo_mod), (mid, mid_mod)]


def shape_enum_maps(rng, k):
    # A recursive enum kept in a map, its values built from one another and
    # evaluated by a recursive match, read back in the map's order.
    def tree(depth):
        r = rng.random()
        if depth == 0 or r < 0.3:
            return "Ex%s.Num(%d)" % (k, rng.randint(-9, 9))
        if r < 0.6:
            return "Ex%s.Neg(%s)" % (k, tree(depth - 1))
        return "Ex%s.Add(a: %s, b: %s)" % (k, tree(depth - 1), tree(depth - 1))
    decls = ["enum Ex%s" % k, "    Num(n int)", "    Add(a Ex%s, b Ex%s)" % (k, k), "    Neg(e Ex%s)" % k, "",
             "fn eval%s(e Ex%s) int" % (k, k), "    match e", "        Ex%s.Num(n) => n" % k,
             "        Ex%s.Add(a, b) => eval%s(a) + eval%s(b)" % (k, k, k), "        Ex%s.Neg(x) => -eval%s(x)" % (k, k), ""]
    body = ["    mut env%s := Map[str, Ex%s]()" % (k, k)]
    for key in rng.sample("abcde", rng.randint(1, 4)):
        body.append('    env%s["%s"] = %s' % (k, key, tree(3)))
    body += ["    for key, v in env%s" % k, '        print("{key}={eval%s(v)}")' % k,
             '    if w%s := env%s.get("a")' % (k, k), '        env%s["z"] = Ex%s.Neg(w%s)' % (k, k, k),
             "    print(env%s.len())" % k]
    return decls, body


def shape_generic_closure_return(rng, k):
    # Closures given back by generic functions, called at each type they
    # were made for; a type without the operator is refused by both.
    arg = rng.choice(["3", "1.5", "-2", "0.25", "3", "1.5"] + (['"a"', "true"] if rng.random() < 0.2 else []))
    decls = ["fn adder%s[T Add](k T) fn(T) T" % k, "    |x| x + k", "",
             "fn twice%s[T](f fn(T) T) fn(T) T" % k, "    |x| f(f(x))", ""]
    body = ["    f%s := adder%s(%s)" % (k, k, arg), "    g%s := twice%s(f%s)" % (k, k, k),
            "    h%s := twice%s(adder%s(%d))" % (k, k, k, rng.randint(-5, 5)),
            '    print("{g%s(%s)} {h%s(%d)}")' % (k, arg, k, rng.randint(0, 9))]
    return decls, body


def shape_task_record_results(rng, k):
    # Tasks giving results of records: each waited with a fallback, and a
    # group of optional records from a failing function handled inside.
    lo, hi = rng.randint(-3, 0), rng.randint(1, 4)
    decls = ["struct Rec%s" % k, "    name str", "    n int", "", "error enum Bad%s" % k, "    Neg(n int)", "",
             "fn work%s(i int) Rec%s ! Bad%s" % (k, k, k), "    if i < 0", "        return Bad%s.Neg(i)" % k,
             '    Rec%s(name: "r{i}", n: i * i)' % k, "",
             "fn try%s(i int) Rec%s?" % (k, k), "    work%s(i) else return none" % k, ""]
    body = ["    t%s := spawn work%s(%d)" % (k, k, rng.randint(-2, 5)),
            '    r%s := t%s.wait() else Rec%s(name: "none", n: 0)' % (k, k, k), '    print("{r%s.name} {r%s.n}")' % (k, k),
            "    mut grp%s := TaskGroup[Rec%s?]()" % (k, k), "    for i in %d..%d" % (lo, hi),
            "        grp%s.add(spawn try%s(i))" % (k, k), "    rs%s := grp%s.wait_all() else []" % (k, k),
            "    print([x?.n else -1 for x in rs%s])" % k]
    return decls, body


def shape_with_resource(rng, k):
    # `with` over a mutex held in a field of a user record, reached by
    # tasks; now and then over the record itself, which both refuse.
    target = "b%s" % k if rng.random() < 0.2 else "b%s.m" % k
    decls = ["struct Box%s" % k, "    m Mutex[int]", "    tag str", "",
             "fn bump%s(b Box%s, by int) int" % (k, k), "    with b.m as mut v", "        v += by", "    by", ""]
    body = ['    b%s := Box%s(m: Mutex[int](%d), tag: "t")' % (k, k, rng.randint(0, 9)),
            "    mut g%s := TaskGroup[int]()" % k, "    for i in 0..%d" % rng.randint(1, 4),
            "        g%s.add(spawn bump%s(b%s, i))" % (k, k, k), "    print((g%s.wait_all() else []).sum())" % k,
            "    with %s as mut v%s" % (target, k), "        v%s *= 2" % k, "    print(b%s.m.get())" % k]
    return decls, body


def shape_nested_format(rng, k):
    # Interpolation of nested collections, tuples with optionals and maps of
    # lists, with a format spec now and then (a width passes, a precision or
    # a base on a collection is refused by both).
    spec = lambda: rng.choice(["", "", "", ":>40", ":<30", ":.2", ":x", ":^36"])
    body = ['    nested%s := [{"a": [1, %d]}, {"b": []}]' % (k, rng.randint(0, 9)),
            '    pairs%s := {"x": (%d, none), "y": (2, "s")}' % (k, rng.randint(0, 9)),
            '    deep%s := [(1, [2.5]), (3, [])]' % k,
            '    print("{nested%s%s} {pairs%s%s}")' % (k, spec(), k, spec()),
            '    print("[{deep%s%s}]")' % (k, spec()), '    print("{[[none, 1], [2]]}")']
    return [], body


SHAPES = [shape_trait_defaults, shape_closure_struct, shape_nested_optional, shape_any_map, shape_alias_generic,
          shape_tuple_match, shape_with, shape_const_struct, shape_task_struct, shape_chan_enum, shape_generic_method,
          shape_assoc_trait, shape_closure_closure, shape_enum_lists, shape_try_lambda, shape_match_arms, shape_labelled,
          shape_defer, shape_operators, shape_sized_generic, shape_optional_chain, shape_later_binding,
          shape_enum_vm, shape_tuple_keys, shape_chan_close, shape_mutex_struct, shape_module_enum,
          shape_generic_enum, shape_any_tree, shape_fmt_sized, shape_seq_next, shape_nested_with, shape_module_types,
          shape_defaults, shape_enum_keys, shape_std_calls, shape_text_slices, shape_limit_consts, shape_loop_captures,
          shape_method_literals, shape_module_trait_call, shape_literal_receiver, shape_field_method,
          shape_labelled_while, shape_ref_capture, shape_generic_tree, shape_supertrait, shape_module_impls,
          shape_any_returned, shape_module_consts, shape_closure_maps, shape_record_generators, shape_loop_leaves,
          shape_map_chains, shape_generic_errors, shape_module_defaults, shape_generic_operators, shape_shadow_builtins,
          shape_any_one_name, shape_module_generic_errors, shape_closure_generics, shape_nested_generics,
          shape_any_fields, shape_guarded_payloads, shape_user_channels, shape_module_generic_types, shape_nested_json,
          shape_const_tables, shape_format_all, shape_curried, shape_map_records, shape_record_payloads,
          shape_nested_mut, shape_generic_tuples, shape_task_errors, shape_distinct_values, shape_module_collections,
          shape_labelled_nested, shape_method_interp, shape_bounded_defaults, shape_optional_equality,
          shape_sized_literals, shape_optional_mix, shape_generic_text_fail, shape_tuple_optionals, shape_module_params,
          shape_generic_nested_match, shape_map_items_closures, shape_module_const_kinds, shape_module_generic_traits,
          shape_optional_tuples_fns, shape_sized_conversions, shape_task_results, shape_default_chains,
          shape_closure_makers, shape_result_layers, shape_enum_tuple_guards, shape_generator_par, shape_with_places,
          shape_sized_compound, shape_interp_every, shape_three_module_consts, shape_sibling_names,
          shape_loop_defers, shape_defaults_everywhere, shape_numeric_pairs, shape_task_error_chain,
          shape_closure_holders, shape_nested_generic_maps, shape_bounded_methods, shape_defaults_through_generics,
          shape_closures_in_fields, shape_optional_layers, shape_method_labels, shape_with_spawn_methods,
          shape_assoc_layers, shape_loop_closure_lists, shape_result_chains, shape_nested_match_binds,
          shape_with_generic, shape_par_maps, shape_interp_types, shape_bounded_closures, shape_generic_enum_methods,
          shape_generic_tuple_guards, shape_generic_method_labels, shape_map_list_chains, shape_try_closures_gens,
          shape_two_mutexes, shape_sync_payloads, shape_enum_steps, shape_task_item_lists,
          shape_optional_field_generics, shape_trait_generic_helpers, shape_module_try_chain, shape_reexport,
          shape_enum_maps, shape_generic_closure_return, shape_task_record_results, shape_with_resource,
          shape_nested_format]


def shape_programs():
    import random
    seed, count = int(opts["--seed"]), int(opts["--mutants"])
    out, names = [], sorted(SLIPS)
    only = set(filter(None, opts["--shapes"].split(",")))
    if only - {f.__name__[len("shape_"):] for f in SHAPES}:
        sys.exit("sweep_agree: no shape " + ", ".join(sorted(only - {f.__name__[len("shape_"):] for f in SHAPES})))
    for index in range(count):
        rng = random.Random(seed * 1000037 + index)
        uses, decls, body, modules = [], [], [], []
        pool = [f for f in SHAPES if not only or f.__name__[len("shape_"):] in only]
        for j, shape in enumerate(rng.sample(pool, min(len(pool), rng.randint(2, 4)))):
            got = shape(rng, "%d" % j)
            d = got[0]
            uses += [l for l in d if l.startswith("use ")]
            decls += [l for l in d if not l.startswith("use ")]
            body += got[1]
            if len(got) > 2:
                modules += got[2] if isinstance(got[2], list) else [got[2]]
        lines = uses + ([""] if uses else []) + decls + ["fn main()"] + body
        name = "shape"
        if index % 2:
            slip = names[(index // 2) % len(names)]
            slipped = SLIPS[slip](list(lines), rng)
            if slipped is not None:
                before, lines, name = lines, slipped, "shape_slip_" + slip
        folder = os.path.join(scratch, "progs", "shapes", "%d" % index)
        for mod, text in modules:
            write(os.path.join(folder, mod, mod + ".zyl"), "\n".join(text))
        path = write(os.path.join(folder, "zz_%s_%d.zyl" % (name, index)), "\n".join(lines) + "\n")
        SHAPE_PROGRAMS.add(path)
        if name != "shape":
            note_slip(path, name[len("shape_slip_"):], before, lines)
    return sorted(SHAPE_PROGRAMS)


SHAPE_PROGRAMS = set()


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


def runnable(src):
    """A run case that prints what its .out says and needs nothing else."""
    stem = src[:-4]
    return "/run/" in src and os.path.exists(stem + ".out") and not any(
        os.path.exists(stem + e) for e in (".status", ".env", ".in", ".err", ".files", ".cmd", ".pipe", ".sink"))


def run_trap(exe, cwd, emulator=()):
    """The first line of a trap of the built program, or None when it ran
    through, and its standard output."""
    work = tempfile.mkdtemp(dir=os.path.join(scratch, "tmp"))
    env = dict(ENV, QEMU_LD_PREFIX=os.environ.get("QEMU_LD_PREFIX", "/usr/aarch64-linux-gnu"), QEMU_RESERVED_VA="8G")
    try:
        p = subprocess.run(list(emulator) + [exe], cwd=work, env=env, capture_output=True, text=True, errors="replace",
                           timeout=60 if emulator else 20, stdin=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        return None, None
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if p.returncode == 0:
        return None, p.stdout
    return next((l.strip() for l in p.stderr.split("\n") if l.strip()), "status %d" % p.returncode), p.stdout


QEMU = shutil.which("qemu-aarch64")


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
    host_out = None
    if check == "broken":
        found.append(("check broken", first_error(text), path, None))
    builds = [None] + (TARGETS if targets and check == "ok" else [])
    for target in builds:
        exe = tempfile.mktemp(dir=os.path.join(scratch, "out"))
        argv = [EXE, "build", name, "-o", exe] + (["--target", target] if target else [])
        bstatus, btext = run(argv, cwd)
        build = verdict(bstatus, btext)
        if target is None and build == "ok" and check == "ok" and (path in SHAPE_PROGRAMS or
                                                                    runnable(SLIP_SOURCE.get(path, ""))):
            trap, host_out = run_trap(exe, cwd)
            if trap:
                host_out = None
            # A trap the check named at its place (a warning of its rule) is no news.
            named = re.match(r"\S+:(\d+:\d+): trap\[([\w.]+)\]", trap or "")
            later = named and named.group(2) == "expr.arith.1" and path in OVERFLOW_LINES and \
                int(named.group(1).split(":")[0]) not in OVERFLOW_LINES[path]
            if trap and not later and not (named and ":%s: warning[%s]" % named.groups() in text):
                found.append(("check ok, run traps", trap, path, None))
            src = SLIP_SOURCE.get(path, "")
            if not trap and host_out is not None and SLIP_KIND.get(path) in SAME_MEANING:
                with open(src[:-4] + ".out", encoding="utf-8", errors="replace") as f:
                    want = f.read()
                if host_out != want:
                    diff = next((b for a, b in zip(want.split("\n") + [""] * 99, host_out.split("\n")) if a != b), "")
                    found.append(("same literal prints other output", "prints `%s`" % diff[:80], path, None))
        # A clean shape prints the same on AArch64 (under qemu) as on the host.
        if target == "aarch64-linux" and build == "ok" and QEMU and path in SHAPE_PROGRAMS and host_out is not None:
            trap, out = run_trap(exe, cwd, [QEMU])
            if out is not None and (trap or out != host_out):
                diff = next((b for a, b in zip(host_out.split("\n") + [""] * 99, out.split("\n")) if a != b), "")
                found.append(("aarch64 run differs", trap or "prints `%s`" % diff[:80], path, target))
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
    lists = {"cases": lambda: [p for p in cases if "/zz_" not in p], "examples": example_programs,
             "std": std_programs, "docs": doc_programs, "mutants": lambda: mutant_programs(cases),
             "slips": lambda: slip_programs(cases), "shapes": shape_programs}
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
    # A trap may be the slip's own doing (an index past the end): shown to
    # be judged, not a disagreement.
    real = [k for k in groups if k[0] != "check ok, run traps"]
    print("distinct disagreements: %d%s" % (len(real), " (programs kept in %s)" % scratch if opts["--keep"] else ""))
    if not opts["--keep"]:
        shutil.rmtree(scratch, ignore_errors=True)
    return 1 if real else 0


sys.exit(main())
