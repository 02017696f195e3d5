#!/usr/bin/env bash
# Mutation fuzzing of the whole pipeline: takes the case programs of
# tests/cases/run and tests/cases/check, mutates them (delete, duplicate or
# swap lines, change or drop a token, swap an operator, change indentation,
# splice a line of another program, turn a number into an extreme) and feeds
# each mutant to `zyl check`, `zyl mir`, `zyl build` and `zyl run`, each under
# a time and a memory cap (the tests a check runs under a fifth of the time
# cap each), in a private folder with its own cache, HOME and TMPDIR. A finding is a signal death of the compiler itself or of a
# program that calls no C, an "internal error", a hang or a memory blow-up; each is
# saved under the output folder with its mutant and a script that repeats it.
# A command that hits the time cap runs once more under ten times the cap,
# of its own time (the clock's less its waits for a processor, thirty times
# the cap of the clock at most), and only one that hits that too is a hang:
# a busy machine makes commands slow, never endless.
# Mutant I of seed N is always the same text, so `--seed N` repeats a round.
# Between the programs, a data round mutates the inputs under
# tests/fuzz/data/yaml, toml and csv (each parser in turn; a .json file there
# is a list of inputs, the texts of the parser's case table) and feeds them to
# tests/fuzz/data/driver.zyl, built once: any input must give a value or an
# error, so a crash, a hang or an internal error is a finding too.
# Usage: bench/fuzz_late.sh [--seconds S] [--seed N] [--out DIR] [ZYL_EXE]
#   --seconds S  how long to fuzz (default 60)
#   --seed N     the round's seed (default: from the clock, printed)
#   --out DIR    where findings go (default: a new temporary folder, kept
#                only when something was found)
#   ZYL_FUZZ_CAP (seconds per command, default 10) and ZYL_FUZZ_MEM_MB
#   (address-space cap, default 4096) tune the caps.
#   ZYL_FUZZ_MUTANTS=N makes the round the first N mutants of the seed (each
#   followed by its batch of data inputs), however long they take, in place
#   of the seconds: a round bounded by time tries fewer mutants on a slow
#   machine, so what it found depended on the machine's speed.
# Status: 0 nothing found; 1 a signal death, an internal error, a hang or a
# trap of the data driver; 3 only memory blow-ups; 2 bad usage.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SECONDS_BUDGET=60
SEED=""
OUT=""
EXE=""
usage() { echo "usage: bench/fuzz_late.sh [--seconds S] [--seed N] [--out DIR] [ZYL_EXE]" >&2; exit 2; }
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) [ $# -ge 2 ] || usage; SECONDS_BUDGET="$2"; shift 2 ;;
    --seed) [ $# -ge 2 ] || usage; SEED="$2"; shift 2 ;;
    --out) [ $# -ge 2 ] || usage; OUT="$2"; shift 2 ;;
    -*) usage ;;
    *) [ -z "$EXE" ] || usage; EXE="$1"; shift ;;
  esac
done
[[ "$SECONDS_BUDGET" =~ ^[0-9]+$ ]] || { echo "error: --seconds takes a whole number, not \`$SECONDS_BUDGET\`" >&2; exit 2; }
[ -z "$SEED" ] || [[ "$SEED" =~ ^[0-9]+$ ]] || { echo "error: --seed takes a whole number, not \`$SEED\`" >&2; exit 2; }
[ -z "${ZYL_FUZZ_MUTANTS:-}" ] || [[ "$ZYL_FUZZ_MUTANTS" =~ ^[0-9]+$ ]] ||
  { echo "error: ZYL_FUZZ_MUTANTS takes a whole number, not \`$ZYL_FUZZ_MUTANTS\`" >&2; exit 2; }
EXE="${EXE:-${ZYL_EXE:-$ROOT/.native/zyl}}"
[ -x "$EXE" ] || { echo "error: no compiler at $EXE (run ./zyl help first to build it)" >&2; exit 2; }
EXE="$(cd "$(dirname "$EXE")" && pwd)/$(basename "$EXE")"
[ -n "$SEED" ] || SEED="$(( $(date +%s) % 1000000 ))"
KEEP_OUT=1
if [ -z "$OUT" ]; then
  OUT="$(mktemp -d "${TMPDIR:-/tmp}/zyl-fuzz.XXXXXX")"
  KEEP_OUT=0
fi
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"

exec python3 - "$ROOT" "$EXE" "$SECONDS_BUDGET" "$SEED" "$OUT" "$KEEP_OUT" \
  "${ZYL_FUZZ_CAP:-10}" "${ZYL_FUZZ_MEM_MB:-4096}" "${ZYL_FUZZ_MUTANTS:-}" <<'PY'
import json, os, random, re, resource, shlex, shutil, signal, subprocess, sys, tempfile, time

root, exe, budget, seed, out, keep_out, cap, mem_mb, fixed = sys.argv[1:10]
budget, seed, cap, mem_mb, keep_out = int(budget), int(seed), float(cap), int(mem_mb), keep_out == "1"
fixed = int(fixed) if fixed else None

def corpus():
    files = []
    for area in ("run", "check"):
        for d, _, names in os.walk(os.path.join(root, "tests", "cases", area)):
            files += [os.path.join(d, n) for n in names if n.endswith(".zyl")]
    return sorted(files)

FILES = corpus()
if not FILES:
    sys.exit("error: no case programs under tests/cases/run or tests/cases/check")

TOKEN = re.compile(r'"(?:\\.|[^"\\\n])*"|0x[0-9A-Fa-f_]+|\d[\d_]*(?:\.\d+)?(?:[eE][+-]?\d+)?|[A-Za-z_]\w*'
                   r'|==|!=|<=|>=|->|=>|\+=|-=|\*=|/=|<<|>>|\.\.|&&|\|\||[-+*/%<>=!&|^~.,:;()\[\]{}?@]')
CALLS_C = re.compile(r"^\s*(?:pub\s+)?extern\s+c\b|^\s*use\s+c\s|\bunsafe\b", re.M)
NUMBER = re.compile(r'^(?:0x[0-9A-Fa-f_]+|\d[\d_]*(?:\.\d+)?(?:[eE][+-]?\d+)?)$')
OPERATORS = ["+", "-", "*", "/", "%", "==", "!=", "<", ">", "<=", ">=", "and", "or", "not", "<<", ">>",
             "&", "|", "^", "..", "=", "+=", "-=", "->", "=>", ".", ",", ":", "?"]
EXTREMES = ["0", "-1", "1", "255", "256", "65536", "2147483647", "2147483648", "4294967296",
            "9223372036854775807", "-9223372036854775808", "9223372036854775808", "18446744073709551616",
            "99999999999999999999999999999999999999", "0.0", "1e308", "1e-320", "1e400", "0x7fffffffffffffff",
            "0xffffffffffffffff", "1_000_000_000_000"]
KEYWORDS = ["fn", "let", "var", "if", "else", "while", "for", "in", "return", "match", "struct", "enum",
            "trait", "impl", "break", "continue", "true", "false", "none", "self", "pub", "use", "async",
            "await", "spawn", "yield", "defer", "test", "Int", "Str", "List", "Map", "Float", "Bool"]

def tokens(line):
    return [(m.start(), m.end()) for m in TOKEN.finditer(line)]

def edit_token(lines, rng, pick):
    """Replaces one token chosen by `pick` (tokens of a line -> index or None)."""
    for _ in range(20):
        i = rng.randrange(len(lines))
        ts = tokens(lines[i])
        if not ts:
            continue
        j = pick(lines[i], ts)
        if j is None:
            continue
        return i, ts[j]
    return None

def mutate(text, other, rng):
    lines = text.split("\n")
    if not lines:
        lines = [""]
    kind = rng.choice(["delete", "duplicate", "swap", "token", "drop", "operator", "indent", "splice",
                       "number", "number"])
    n = len(lines)
    i = rng.randrange(n)
    if kind == "delete" and n > 1:
        k = rng.choice([1, 1, 2, 3])
        del lines[i:i + k]
    elif kind == "duplicate":
        k = rng.choice([1, 1, 2, 5])
        lines[i:i] = lines[i:i + k] * rng.choice([1, 1, 8, 200])
    elif kind == "swap" and n > 1:
        j = min(n - 1, i + 1) if rng.random() < 0.5 else rng.randrange(n)
        lines[i], lines[j] = lines[j], lines[i]
    elif kind == "indent":
        s = lines[i]
        body = s.lstrip(" \t")
        lead = len(s) - len(body)
        lines[i] = rng.choice([" " * (lead + 4), " " * max(0, lead - 4), " " * (lead + 1), "\t" + s[:lead],
                               ""]) + body
    elif kind == "splice":
        o = other.split("\n")
        lines.insert(i, o[rng.randrange(len(o))])
    elif kind in ("token", "drop", "operator", "number"):
        if kind == "number":
            pick = lambda s, ts: next((j for j in rng.sample(range(len(ts)), len(ts))
                                       if NUMBER.match(s[ts[j][0]:ts[j][1]])), None)
        elif kind == "operator":
            pick = lambda s, ts: next((j for j in rng.sample(range(len(ts)), len(ts))
                                       if s[ts[j][0]:ts[j][1]] in OPERATORS), None)
        else:
            pick = lambda s, ts: rng.randrange(len(ts))
        hit = edit_token(lines, rng, pick)
        if hit is None:
            return mutate(text, other, rng)
        i, (a, b) = hit
        s = lines[i]
        if kind == "drop":
            new = ""
        elif kind == "number":
            new = rng.choice(EXTREMES)
        elif kind == "operator":
            new = rng.choice(OPERATORS)
        else:
            pool = [s2[x:y] for s2 in rng.sample(lines, min(len(lines), 8)) for x, y in tokens(s2)]
            new = rng.choice(pool + KEYWORDS + OPERATORS) if pool else rng.choice(KEYWORDS)
        lines[i] = s[:a] + new + s[b:]
    return kind, "\n".join(lines)

def make_mutant(index):
    rng = random.Random(seed * 1000003 + index)
    src = FILES[rng.randrange(len(FILES))]
    other = FILES[rng.randrange(len(FILES))]
    with open(src, encoding="utf-8", errors="replace") as f:
        text = f.read()
    with open(other, encoding="utf-8", errors="replace") as f:
        other_text = f.read()
    kinds = []
    for _ in range(rng.choice([1, 1, 2, 3])):
        kind, text = mutate(text, other_text, rng)
        kinds.append(kind)
    return os.path.relpath(src, root), kinds, text

DATA = os.path.join(root, "tests", "fuzz", "data")
PARSERS = ["yaml", "toml", "csv"]
# The seeds of each parser: its files, and the inputs of its case table (a
# JSON list of texts that tests/oracle writes), each one a seed of its own.
def load_seeds(kind):
    seeds = []
    for n in sorted(os.listdir(os.path.join(DATA, kind))):
        path = os.path.join(DATA, kind, n)
        rel = os.path.relpath(path, root)
        with open(path, encoding="utf-8") as f:
            if n.endswith(".json"):
                seeds += [("%s#%d" % (rel, i), t) for i, t in enumerate(json.load(f))]
            else:
                seeds.append((rel, f.read()))
    return seeds
SEEDS = {k: load_seeds(k) for k in PARSERS}
# Characters that mean something to each format.
SPECIAL = {"yaml": ":-?[]{},&*!|>#'\"\\%@` \t\n", "toml": "=[]{},.\"'#\\+-:_ \t\n", "csv": ",\"\r\n \t"}
ODD = ["\u0000", "\u0001", "\u007f", "\u00a0", "\u2028", "\ufeff", "\ud7ff", "\U0001F600", "\r", "\t", "0", "9"]
# Data mutants per slot: the driver answers in a few milliseconds.
DATA_BATCH = 10

def mutate_data(text, other, kind, rng):
    if not text:
        text = rng.choice(SPECIAL[kind])
    op = rng.choice(["delete", "insert", "insert", "replace", "repeat", "lines", "indent", "splice"])
    i = rng.randrange(len(text) + 1)
    if op == "delete":
        return text[:i] + text[i + rng.choice([1, 1, 2, 5, 20]):]
    if op == "insert":
        return text[:i] + "".join(rng.choice(SPECIAL[kind]) for _ in range(rng.choice([1, 1, 2, 3]))) + text[i:]
    if op == "replace":
        return text[:i] + rng.choice(ODD + list(SPECIAL[kind])) + text[i + 1:]
    if op == "repeat":
        piece = text[i:i + rng.choice([1, 2, 4, 16, 60])]
        return text[:i] + piece * rng.choice([2, 10, 300]) + text[i:]
    lines = text.split("\n")
    j = rng.randrange(len(lines))
    if op == "lines":
        k = rng.randrange(len(lines))
        choice = rng.randrange(3)
        if choice == 0:
            del lines[j]
        elif choice == 1:
            lines[j:j] = [lines[j]] * rng.choice([1, 5])
        else:
            lines[j], lines[k] = lines[k], lines[j]
    elif op == "indent":
        body = lines[j].lstrip(" \t")
        lead = len(lines[j]) - len(body)
        lines[j] = rng.choice([" " * (lead + 1), " " * max(0, lead - 1), " " * (lead + 2), "\t", " \t", ""]) + body
    else:
        o = other.split("\n")
        lines.insert(j, o[rng.randrange(len(o))])
    return "\n".join(lines)

def make_data_mutant(index, j):
    rng = random.Random((seed * 1000003 + index) * 131 + j)
    kind = PARSERS[(index // 2) % len(PARSERS)]
    src, text = rng.choice(SEEDS[kind])
    _, other_text = rng.choice(SEEDS[kind])
    for _ in range(rng.choice([1, 1, 2, 3, 6])):
        text = mutate_data(text, other_text, kind, rng)
    return kind, src, text

INTERNAL = re.compile(r"(^|: )internal error", re.M)
MEMORY = re.compile(r"std::bad_alloc|out of memory|Cannot allocate memory|memory exhausted")

def limits():
    os.setsid()
    m = mem_mb * 1024 * 1024
    resource.setrlimit(resource.RLIMIT_AS, (m, m))
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    # A program that prints without end meets a failed write, not a signal.
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (256 << 20, 256 << 20))

def waited(top, seen):
    """Seconds that TOP and the processes below it have waited for a processor,
    all their threads added up (Linux schedstat); SEEN keeps each thread's last
    figure, so one that has ended since still counts."""
    kids = {}
    for d in os.listdir("/proc"):
        if d.isdigit():
            try:
                with open("/proc/%s/stat" % d) as f:
                    kids.setdefault(int(f.read().rsplit(")", 1)[1].split()[1]), []).append(int(d))
            except (OSError, IndexError, ValueError):
                pass
    todo = [top]
    while todo:
        p = todo.pop()
        todo += kids.get(p, [])
        try:
            for t in os.listdir("/proc/%d/task" % p):
                with open("/proc/%d/task/%s/schedstat" % (p, t)) as f:
                    seen[(p, t)] = int(f.read().split()[1])
        except (OSError, IndexError, ValueError):
            pass
    return sum(seen.values()) / 1e9

def run(argv, work, env, cap, own=False):
    """Runs one command; answers (status or -signal or None on the cap, max rss KB, stderr, stdout head).
    With OWN, the cap is of the command's own time, the clock's less what its
    processes wait for a processor (on busy cores a sound command waits longer
    than any cap foresees), or three times the cap of the clock."""
    with open(os.path.join(work, "stdout"), "wb") as so, open(os.path.join(work, "stderr"), "wb") as se:
        p = subprocess.Popen(argv, cwd=work, env=env, stdin=subprocess.DEVNULL, stdout=so, stderr=se,
                             preexec_fn=limits)
        begun = time.monotonic()
        end = begun + cap
        seen, looked = {}, begun
        status, rss = None, 0
        while True:
            pid, st, ru = os.wait4(p.pid, os.WNOHANG)
            if pid:
                status = -os.WTERMSIG(st) if os.WIFSIGNALED(st) else os.WEXITSTATUS(st)
                rss = ru.ru_maxrss
                break
            now = time.monotonic()
            if own and now - looked >= 1:
                looked = now
                end = min(begun + 3 * cap, begun + cap + waited(p.pid, seen))
            if now > end:
                break
            time.sleep(0.01)
        try:
            os.killpg(p.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        if status is None:
            os.wait4(p.pid, 0)
        p.returncode = 0
    def head(name, size=1 << 20):
        with open(os.path.join(work, name), "rb") as f:
            return f.read(size).decode("utf-8", "replace")
    return status, rss, head("stderr"), head("stdout")

def classify(status, rss, err, outp):
    if status is None:
        return "hang"
    if MEMORY.search(err) or rss > mem_mb * 1024 * 3 // 4:
        return "memory"
    if status < 0:
        return "signal"
    if INTERNAL.search(err) or INTERNAL.search(outp):
        return "internal"
    return None

def first_line(kind, status, err, outp):
    if kind == "hang":
        return "no answer within %gs of its own time" % (cap * 10)
    m = INTERNAL.search(err) or INTERNAL.search(outp)
    text = err if kind != "internal" or INTERNAL.search(err) else outp
    if m and kind == "internal":
        start = text.rfind("\n", 0, m.start()) + 1
        return text[start:text.find("\n", m.start()) if "\n" in text[m.start():] else None]
    line = next((l for l in err.splitlines() if l.strip()), "")
    if kind == "trap":
        return next((l for l in err.splitlines() if "trap[" in l), line) or "status %d" % status
    if kind == "signal":
        sig = -status
        name = signal.Signals(sig).name if sig in signal.Signals._value2member_map_ else str(sig)
        return ("killed by %s" % name) + (": " + line if line else "")
    return line or "peak memory %d MB" % (rss // 1024)

COMMANDS = [("check", ["check", "--no-fix"]), ("mir", ["mir"]), ("build", ["build"]),
            ("run", ["run", "--timeout", "3000", "--max-memory", "512"])]
counts = {"hang": 0, "memory": 0, "signal": 0, "internal": 0, "trap": 0}
distinct = set()
mutants = runs = built = slow = 0
data_counts = {k: 0 for k in PARSERS}
start = time.monotonic()
if fixed is None:
    print("fuzz: seed %d, %d seconds, %d programs, findings in %s" % (seed, budget, len(FILES), out), flush=True)
else:
    print("fuzz: seed %d, %d mutants, %d programs, findings in %s" % (seed, fixed, len(FILES), out), flush=True)

def out_of_time():
    """Whether a round bounded by time is over; a fixed round never is."""
    return fixed is None and time.monotonic() - start >= budget

def record(kind, label, index, tag, name, text, work, shown, line, how):
    counts[kind] += 1
    key = (kind, tag, re.sub(r"\d+", "N", line)[:120])
    where = os.path.join(out, "%s-%d-%s" % (kind, index, tag))
    os.makedirs(where, exist_ok=True)
    with open(os.path.join(where, name), "w", encoding="utf-8") as f:
        f.write(text)
    for stream in ("stdout", "stderr"):
        shutil.copyfile(os.path.join(work, stream), os.path.join(where, stream))
    with open(os.path.join(where, "repeat.sh"), "w") as f:
        f.write("#!/usr/bin/env bash\n# seed %d, mutant %d of %s: %s\n# %s\ncd \"$(dirname \"$0\")\" && d=$(mktemp -d) && %s\n"
                % (seed, index, label, kind, line, how))
    os.chmod(os.path.join(where, "repeat.sh"), 0o755)
    new = key not in distinct
    distinct.add(key)
    print("finding: %s%s seed=%d mutant=%d %s (%s): %s" % (kind, "" if new else " (again)", seed, index, shown, label,
                                                           line[:200]), flush=True)

# Nor do the runs' places lead to the user's own folders (a trash, a
# package home, a cache): HOME is each run's own.
BASE_ENV = {k: v for k, v in os.environ.items()
            if k not in ("XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "LOCALAPPDATA", "ZYL_HOME")}

# The data round's driver, built once into a folder of its own.
driver_dir = tempfile.mkdtemp(prefix="zyl-fuzz-driver-")
for sub in ("tmp", "home", "cache"):
    os.mkdir(os.path.join(driver_dir, sub))
driver_env = dict(BASE_ENV, TMPDIR=os.path.join(driver_dir, "tmp"), HOME=os.path.join(driver_dir, "home"),
                  ZYL_CACHE_DIR=os.path.join(driver_dir, "cache"), ZYL_ROOT=root)
driver = os.path.join(driver_dir, "driver")
status, _, err, _ = run([exe, "build", os.path.join(DATA, "driver.zyl"), "-o", driver], driver_dir, driver_env,
                        cap * 10, own=True)
if status != 0:
    sys.exit("error: tests/fuzz/data/driver.zyl did not build (status %s):\n%s" % (status, err))

def data_slot(index):
    global runs, slow
    for j in range(DATA_BATCH):
        if out_of_time():
            return
        kind, src, text = make_data_mutant(index, j)
        work = tempfile.mkdtemp(prefix="zyl-fuzz-")
        try:
            name = "input." + kind
            with open(os.path.join(work, name), "w", encoding="utf-8") as f:
                f.write(text)
            status, rss, err, outp = run([driver, kind, name], work, driver_env, cap)
            if status is None:
                slow += 1
                status, rss, err, outp = run([driver, kind, name], work, driver_env, cap * 10, own=True)
            runs += 1
            data_counts[kind] += 1
            found = classify(status, rss, err, outp)
            # The driver prints an error as it prints a value: a run time trap
            # (or any failed run) is a fault of the parser.
            if not found and status != 0:
                found = "trap"
            if found:
                line = first_line(found, status, err, outp)
                how = "${ZYL:-zyl} build \"${ZYL_ROOT:-.}/tests/fuzz/data/driver.zyl\" -o \"$d/driver\" && \"$d/driver\" %s %s" % (kind, name)
                record(found, "%s, data %d" % (src, j), index, "data-%s-%d" % (kind, j), name, text, work,
                       "driver %s %s" % (kind, name), line, how)
        finally:
            shutil.rmtree(work, ignore_errors=True)

index = 0
shown = start
while not out_of_time() and (fixed is None or mutants < fixed or index % 2 == 1):
    # A line every ten seconds or so, so that a long round never sits silent.
    if time.monotonic() - shown >= 10:
        shown = time.monotonic()
        print("fuzz: %d mutants, %d runs so far (%d s)" % (mutants, runs, shown - start), flush=True)
    if index % 2 == 1:
        data_slot(index)
        index += 1
        continue
    src, kinds, text = make_mutant(index)
    work = tempfile.mkdtemp(prefix="zyl-fuzz-")
    try:
        for sub in ("tmp", "home", "cache"):
            os.mkdir(os.path.join(work, sub))
        name = os.path.basename(src)
        with open(os.path.join(work, name), "w", encoding="utf-8") as f:
            f.write(text)
        # A check runs the mutant's tests, each up to its time limit: a fifth
        # of the cap keeps a check whose test loops inside the cap.
        env = dict(BASE_ENV, TMPDIR=os.path.join(work, "tmp"), HOME=os.path.join(work, "home"),
                   ZYL_CACHE_DIR=os.path.join(work, "cache"), ZYL_ROOT=root,
                   ZYL_CHECK_TEST_TIMEOUT_MS=str(max(100, int(cap * 200))))
        mutants += 1
        for cmd, args in COMMANDS:
            if out_of_time():
                break
            argv = [exe] + args + [name] + (["-o", "prog"] if cmd == "build" else [])
            status, rss, err, outp = run(argv, work, env, cap)
            if status is None:
                slow += 1
                status, rss, err, outp = run(argv, work, env, cap * 10, own=True)
            runs += 1
            built += cmd == "build" and status == 0
            kind = classify(status, rss, err, outp)
            # A program that calls C may crash in it by itself (a bad
            # pointer, an unchecked malloc): only the compiler's own deaths
            # and those of safe programs are faults.
            if kind == "signal" and cmd == "run" and CALLS_C.search(text):
                kind = None
            if not kind:
                continue
            line = first_line(kind, status, err, outp)
            # Its own name: `shown` is the time of the last progress line.
            command = " ".join(shlex.quote(a) for a in ["zyl"] + argv[1:])
            how = "TMPDIR=$d HOME=$d ZYL_CACHE_DIR=$d ZYL_CHECK_TEST_TIMEOUT_MS=%s %s" % (
                env["ZYL_CHECK_TEST_TIMEOUT_MS"], command.replace("zyl", "${ZYL:-zyl}", 1))
            record(kind, "%s from %s" % ("+".join(kinds), src), index, cmd, name, text, work, command, line, how)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    index += 1

shutil.rmtree(driver_dir, ignore_errors=True)
total = sum(counts.values())
print("fuzz: %d mutants (%d built), %d data inputs (%s), %d runs (%d past the %gs cap, run again), %d findings (%d distinct): %s"
      % (mutants, built, sum(data_counts.values()), ", ".join("%s %d" % kv for kv in data_counts.items()), runs, slow, cap,
         total, len(distinct), ", ".join("%s %d" % kv for kv in counts.items())))
if total == 0 and not keep_out:
    shutil.rmtree(out, ignore_errors=True)
elif total:
    print("fuzz: findings saved in %s" % out)
sys.exit(1 if counts["signal"] or counts["internal"] or counts["hang"] or counts["trap"] else 3 if total else 0)
PY
