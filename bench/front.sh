#!/usr/bin/env bash
# Front-end speed: builds inputs from the repo's own clean test programs
# (each top-level name given a suffix per copy, so copies don't clash),
# repeated COPIES times, in two shapes: one large file, and the same text as
# COPIES files in a directory. Prints lines per second (CPU time, best of
# ROUNDS) and peak memory of `zyl tokens`, `parse`, `diagnose` and `load`.
# Aims, on one core and in both shapes: tokens 1,500,000 lines/s, parse
# 500,000, diagnose 300,000, load 150,000; twice the input at most twice the
# time and memory; peak memory of tokens and parse under 10 times the
# source (load under 20).
# Usage: bench/front.sh [ZYL_EXE] [COPIES] [ROUNDS] [FILES]
# FILES (default COPIES) splits the same text into that many files of about
# equal length, at the boundaries of the programs it is made of.
# The figures last measured are in bench/README.md.
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
COPIES="${2:-300}"
ROUNDS="${3:-3}"
FILES="${4:-$COPIES}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
# ZYL_BENCH_DIR keeps the inputs there (for profiling) instead of a
# temporary directory.
if [ -n "${ZYL_BENCH_DIR:-}" ]; then
  tmp="$ZYL_BENCH_DIR"
  rm -rf "$tmp/dir"
else
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' EXIT
fi
mkdir -p "$tmp/dir"

python3 - "$ROOT" "$COPIES" "$tmp" "$FILES" <<'PY'
import re, sys, os
root, copies, out, nfiles = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4])
# Programs the compiler reads without a diagnostic.
# The run cases sit in topic folders; taken by name, as one list.
run = f"{root}/tests/cases/run"
folders = [run] + [f"{run}/{d}" for d in os.listdir(run) if os.path.isfile(f"{run}/{d}/_cmd")]
names = [p for _, p in sorted((n, os.path.relpath(f"{d}/{n}", f"{root}/tests/cases"))
                              for d in folders for n in os.listdir(d) if n.endswith(".zyl"))]
names += ["parse/" + n for n in ["closures.zyl", "declarations.zyl", "derive_trait.zyl", "else_with.zyl",
          "error_types.zyl", "if_forms.zyl", "interp.zyl", "match_arms.zyl", "patterns.zyl", "select.zyl",
          "statements.zyl"]]
names += ["check/clean.zyl"]
texts = []
for n in names:
    p = f"{root}/tests/cases/{n}"
    if os.path.exists(p):
                # `use` lines and module paths would name modules that aren't there.
        t = "".join(l for l in open(p).readlines() if not l.startswith("use ") and "a.b.C" not in l)
        t = t.replace("fmt.Show", "Show")
        texts.append(t if t.endswith("\n") else t + "\n")
decl = re.compile(r"^(?:pub\s+)?(?:error\s+)?(?:fn|struct|enum|trait|const|type)\s+([A-Za-z_]\w*)", re.M)
def copy(k):
    parts = []
    for j, t in enumerate(texts):
        for name in sorted(set(decl.findall(t)), key=len, reverse=True):
            t = re.sub(r"\b%s\b" % re.escape(name), f"{name}_{k}_{j}", t)
        parts.append(t)
    return parts
programs = [p for k in range(copies) for p in copy(k)]
open(f"{out}/big.zyl", "w").write("".join(programs))
# Whole programs into files of about total / nfiles lines each.
total = sum(p.count("\n") for p in programs)
files, cur, lines = [], [], 0
for p in programs:
    cur.append(p)
    lines += p.count("\n")
    if lines * nfiles >= total * (len(files) + 1) and len(files) < nfiles - 1:
        files.append(cur)
        cur = []
if cur:
    files.append(cur)
for k, f in enumerate(files):
    open(f"{out}/dir/part{k:04d}.zyl", "w").write("".join(f))
PY

lines=$(wc -l <"$tmp/big.zyl")
bytes=$(wc -c <"$tmp/big.zyl")
files=("$tmp"/dir/*.zyl)
echo "input: $lines lines, $bytes bytes; one file, and ${#files[@]} files of about $((lines / ${#files[@]})) lines"
# Best CPU time (user + system) and largest peak memory over ROUNDS.
measure() {
  local label="$1"
  shift
  local best=0 peak=0 k
  for ((k = 0; k < ROUNDS; k++)); do
    /usr/bin/time -f "%U %S %M" -o "$tmp/time" "$@" >/dev/null 2>&1 || true
    read -r user sys kb <"$tmp/time"
    local ms
    ms=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%d", (u + s) * 1000 }')
    [ "$ms" -gt 0 ] || ms=1
    if [ "$best" = 0 ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    if [ "$kb" -gt "$peak" ]; then peak=$kb; fi
  done
  printf "%-22s %8d ms %10d lines/s %7d MB peak (%.1fx source)\n" "$label" "$best" $((lines * 1000 / best)) \
    $((peak / 1024)) "$(awk -v p="$peak" -v b="$bytes" 'BEGIN { print p * 1024 / b }')"
}
for cmd in tokens parse diagnose; do
  measure "$cmd (one file)" "$EXE" "$cmd" "$tmp/big.zyl"
  measure "$cmd (${#files[@]} files)" "$EXE" "$cmd" "${files[@]}"
done
measure "load (one file)" "$EXE" load "$tmp/big.zyl"
measure "load (${#files[@]} files)" "$EXE" load "$tmp/dir"
