#!/usr/bin/env bash
# The worker pool against one thread, on every program of bench/: each run
# with the default pool and with ZYL_THREADS=1, ROUNDS rounds interleaved;
# per program the medians of wall time, CPU time (user + system) and peak
# memory, the most threads seen at once (/proc/PID/task), and the ratios
# pool / one thread. The machine is shared: the load average is printed
# before and after, and the medians keep a busy round from deciding.
# Aims: peak memory with the pool within 1.10x of one thread on the
# allocating programs (marked MEM past it), wall time no worse than one
# thread's on any (marked SLOW past 1.10x); with ZYL_THREADS=1 a program
# uses about one core (CPU / wall near 1 or below on an idle machine).
# The programs:
# - opt.*: bench/opt/ (bench/opt.sh's set).
# - text.*: bench/text/'s word count (over a generated text of TEXT_MB
#   megabytes), string operations, a map keyed by texts, Dijkstra.
# - regex.*: bench/regex/work.zyl's four workloads over a generated text.
# - json.doc: a document of 200k values made, texted, parsed back and
#   walked; json.file: a generated file of about TEXT_MB / 2 megabytes read,
#   parsed and walked (bench/json.sh's two workloads).
# - gc.churn, gc.trees: bench/gc_trees.sh's programs (trees at depth 18).
# - trees: binary trees at depth 18 with `for` loops the build could make
#   parallel (each iteration builds and checks a tree).
# - par.churn: a written `par for` that builds and checks 12000 trees of
#   depth 10 beside a long-lived tree of depth 18.
# - pipe: nine tasks joined by channels of capacity 1, 100k values;
#   pipework: nine tasks joined by channels of 16, each value worked on.
# - most: the pipework pipeline counting the stages at work at once (a
#   shared atomic), with ZYL_THREADS=1 and 2: the threads a program uses.
# BASE=DIR (a checkout with its compiler built) builds every program with
# that compiler and runtime too, and runs them in the same rounds: a second
# table, and the before / after ratios of the pool's wall time and peak.
# Usage: bench/pool.sh [ZYL_EXE] [ROUNDS] [NAME...] (names as printed, e.g.
# opt.fannkuch json.doc; all by default)
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
ROUNDS="${2:-5}"
shift 2 || shift $# || true
only=("$@")
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export ZYL_CACHE_DIR="$tmp/cache"

cat >"$tmp/trees.zyl" <<'ZYL'
struct Node
    kids List[Node]

fn make(d int) Node
    if d == 0
        return Node(kids: [])
    Node(kids: [make(d - 1), make(d - 1)])

fn check(t Node) int
    mut n := 1
    for k in t.kids
        n += check(k)
    n

fn main()
    max_depth := 18
    print("stretch {check(make(max_depth + 1))}")
    long := make(max_depth)
    mut d := 4
    while d <= max_depth
        iters := 1 << (max_depth - d + 4)
        mut total := 0
        for i in 0..iters
            total += check(make(d))
        print("{iters} trees of depth {d}: {total}")
        d += 2
    print("long lived {check(long)}")
ZYL

cat >"$tmp/json.zyl" <<'ZYL'
fn walk(v Json) int
    match v
        Null => 1
        Bool(b) => if b then 2 else 3
        Num(n) => n.to_int() % 7
        Str(s) => s.byte_len()
        Arr(items) =>
            mut t := 0
            for x in items
                t += walk(x)
            t
        Obj(members) =>
            mut t := 0
            for m in members
                t += m.key.byte_len() + walk(m.value)
            t

fn build(n int) Json
    mut items := List[Json]()
    for i in 0..n / 4
        mut ms := List[JsonMember]()
        ms.push(JsonMember(key: "id", value: Json.Num(i.to_float())))
        ms.push(JsonMember(key: "name", value: Json.Str("item \"{i}\"\t")))
        ms.push(JsonMember(key: "ok", value: Json.Bool(i % 3 == 0)))
        ms.push(JsonMember(key: "tags", value: Json.Arr([Json.Str("a"), Json.Null])))
        items.push(Json.Obj(ms))
    Json.Arr(items)

fn main()
    text := build(200000).to_text()
    back := parse_json(text) else return
    print("{text.byte_len()} {walk(back)} {back.to_text() == text}")
ZYL

# The file reader shares walk with the document program.
{
  printf 'use std.env\nuse std.fs\n\n'
  sed -n '/^fn walk/,/^$/p' "$tmp/json.zyl"
  cat <<'ZYL'
fn main()
    text := fs.read_text(env.args()[0]) else ""
    v := parse_json(text) else return
    n := if items := v.as_arr() then items.len() else 0
    print("{n} records, walk {walk(v)}")
ZYL
} >"$tmp/jsonfile.zyl"

pipeline() {
  cat <<ZYL
fn work(v int) int
    mut x := v
    for i in 0..$2
        x = (x * 1103515245 + 12345) % 2147483648
    x

fn stage(inp Channel[int], out Channel[int]) int
    mut n := 0
    for v in inp
        out.send(work(v))
        n += 1
    out.close()
    n

fn produce(c Channel[int], n int) int
    for i in 0..n
        c.send(i)
    c.close()
    n

fn main()
    first := Channel[int]($1)
    mut g := TaskGroup[int]()
    g.add(spawn produce(first, $3))
    mut chans := [first]
    for k in 0..8
        nxt := Channel[int]($1)
        g.add(spawn stage(chans[k], nxt))
        chans.push(nxt)
    mut sum := 0
    for v in chans[8]
        sum += v
    rs := g.wait_all() else e
        print(e)
        return
    print(sum + rs.len())
ZYL
}
pipeline 1 0 100000 >"$tmp/pipe.zyl"
pipeline 16 2000 50000 >"$tmp/pipework.zyl"

cat >"$tmp/most.zyl" <<'ZYL'
fn work(v int, busy Atomic[int], most Atomic[int]) int
    now := busy.add(1) + 1
    mut m := most.load()
    while now > m
        if most.cas(m, now)
            break
        m = most.load()
    mut x := v
    for i in 0..3000
        x = (x * 1103515245 + 12345) % 2147483648
    busy.add(-1)
    x

fn stage(inp Channel[int], out Channel[int], busy Atomic[int], most Atomic[int]) int
    mut n := 0
    for v in inp
        out.send(work(v, busy, most))
        n += 1
    out.close()
    n

fn produce(c Channel[int], n int) int
    for i in 0..n
        c.send(i)
    c.close()
    n

fn main()
    busy := Atomic[int](0)
    most := Atomic[int](0)
    first := Channel[int](4)
    mut g := TaskGroup[int]()
    g.add(spawn produce(first, 20000))
    mut chans := [first]
    for k in 0..8
        nxt := Channel[int](4)
        g.add(spawn stage(chans[k], nxt, busy, most))
        chans.push(nxt)
    for v in chans[8]
        busy.load()
    _ := g.wait_all() else return
    print(most.load())
ZYL

TEXT_MB="${TEXT_MB:-10}"
gcc -O2 -o "$tmp/runstat" "$ROOT/bench/runstat.c"

# name|source|arguments: every program of the comparison.
progs=()
for n in nbody spectral fannkuch trees mandelbrot sieve wordcount json strbuild fib matmul nqueens sort hash particles fasta; do
  progs+=("opt.$n|$ROOT/bench/opt/$n.zyl|")
done
progs+=("text.words|$ROOT/bench/text/words.zyl|$tmp/words.txt")
for n in strops strmap dijkstra; do progs+=("text.$n|$ROOT/bench/text/$n.zyl|"); done
for m in words alt captures replace; do progs+=("regex.$m|$ROOT/bench/regex/work.zyl|$m $tmp/lines.txt"); done
progs+=("json.doc|$tmp/json.zyl|" "json.file|$tmp/jsonfile.zyl|$tmp/data.json")
progs+=("gc.churn|$tmp/churn.zyl|" "gc.trees|$tmp/gctrees.zyl|")
progs+=("trees|$tmp/trees.zyl|" "par.churn|$tmp/parchurn.zyl|" "pipe|$tmp/pipe.zyl|" "pipework|$tmp/pipework.zyl|")

wanted() {
  [ ${#only[@]} -eq 0 ] && return 0
  local w
  for w in "${only[@]}"; do [ "$w" = "$1" ] && return 0; done
  return 1
}

# bench/gc_trees.sh's programs, at depth 18.
tree_fns="$(sed -n '/^struct Node/,/^    n$/p' "$tmp/trees.zyl")"
cat >"$tmp/churn.zyl" <<ZYL
$tree_fns

fn main()
    long := make(10)
    mut total := 0
    mut i := 0
    while i < 820
        total += check(make(10))
        i += 1
    print("820 trees of depth 10, check {total}")
    print("long lived tree of depth 10, check {check(long)}")
ZYL
cat >"$tmp/gctrees.zyl" <<ZYL
$tree_fns

fn main()
    max_depth := 18
    print("stretch {check(make(max_depth + 1))}")
    long := make(max_depth)
    mut d := 4
    while d <= max_depth
        iters := 1 << (max_depth - d + 4)
        mut total := 0
        mut i := 0
        while i < iters
            total += check(make(d))
            i += 1
        print("{iters} trees of depth {d}: {total}")
        d += 2
    print("long lived {check(long)}")
ZYL

# A written `par for` whose iterations each build and check a small tree
# beside a long-lived one: the pool's threads allocate at once, the live
# data stays that of one thread but for the trees in flight.
cat >"$tmp/parchurn.zyl" <<ZYL
$tree_fns

fn main()
    long := make(18)
    mut total := 0
    par for i in 0..12000
        total += check(make(10))
    print("12000 trees of depth 10, check {total}")
    print("long lived tree of depth 18, check {check(long)}")
ZYL

# The inputs: bench/text.sh's words, bench/regex's lines, bench/json.sh's
# records (smaller, so that a round stays short).
python3 - "$TEXT_MB" "$tmp/words.txt" "$tmp/data.json" <<'PY2'
import json, sys
mb, words, data = int(sys.argv[1]), sys.argv[2], sys.argv[3]
seed = 12345
def rnd():
    global seed
    seed = seed * 16807 % 2147483647
    return seed
letters = "abcdefghijklmnopqrstuvwxyz"
vocab = ["".join(letters[rnd() % 26] for _ in range(1 + rnd() % 12)) for _ in range(30000)]
out, size = [], 0
while size < mb * 1000000:
    line = " ".join(vocab[rnd() % 300] if rnd() % 2 else vocab[rnd() % 30000] for _ in range(12))
    out.append(line)
    size += len(line) + 1
with open(words, "w") as f:
    f.write("\n".join(out) + "\n")
recs, size = [], 0
while size < mb * 500000:
    i = len(recs)
    r = {"id": i, "score": rnd() % 100000 / 8, "name": "user %d \"q\"\t\u00e9\u4e2d" % rnd(),
         "active": rnd() % 2 == 0, "tags": ["t%d" % (rnd() % 50) for _ in range(rnd() % 6)],
         "pos": {"x": rnd() % 1000, "y": rnd() % 1000, "note": None}}
    recs.append(r)
    size += len(json.dumps(r, ensure_ascii=False).encode()) + 2
with open(data, "w", encoding="utf-8") as f:
    f.write(json.dumps(recs, ensure_ascii=False, indent=1))
PY2
python3 "$ROOT/bench/regex/gen.py" "$tmp/lines.txt" $(( (TEXT_MB + 1) / 2 ))

if wanted most; then
  "$EXE" build "$tmp/most.zyl" -o "$tmp/most" >/dev/null
  for t in 1 2; do
    echo "most: with ZYL_THREADS=$t at most $(ZYL_THREADS=$t "$tmp/most") of 8 stages at work at once"
  done
fi

builds=(new)
[ -n "${BASE:-}" ] && builds=(base new)
names=()
declare -A exe args
for p in "${progs[@]}"; do
  IFS='|' read -r n src a <<<"$p"
  wanted "$n" || continue
  names+=("$n")
  args[$n]="$a"
  exe[new.$n]="$tmp/new.$n"
  "$EXE" build "$src" -o "${exe[new.$n]}" >/dev/null
  if [ -n "${BASE:-}" ]; then
    exe[base.$n]="$tmp/base.$n"
    ZYL_ROOT="$BASE" "$BASE/.native/zyl" build "$src" -o "${exe[base.$n]}" >/dev/null
  fi
done

echo "$(nproc) cores; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
# One line per run in $tmp/runs: build.name mode wall cpu peak_kb threads.
# The order of the modes alternates from round to round, so that a change
# of the machine's load falls on both alike.
: >"$tmp/runs"
for r in $(seq "$ROUNDS"); do
  for n in "${names[@]}"; do
    for b in "${builds[@]}"; do
      modes="pool one"
      [ $((r % 2)) = 0 ] && modes="one pool"
      for mode in $modes; do
        t=""
        [ "$mode" = one ] && t=1
        # shellcheck disable=SC2086
        ZYL_THREADS=$t "$tmp/runstat" "$tmp/t" "${exe[$b.$n]}" ${args[$n]} >"$tmp/$b.$n.$mode.out"
        echo "$b.$n $mode $(cat "$tmp/t")" >>"$tmp/runs"
      done
      cmp -s "$tmp/$b.$n.pool.out" "$tmp/$b.$n.one.out" || echo "$b $n: the outputs differ"
    done
    [ -n "${BASE:-}" ] && { cmp -s "$tmp/base.$n.one.out" "$tmp/new.$n.one.out" || echo "$n: base and new outputs differ"; }
  done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

# Medians of each column per program and mode.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
col() { awk -v n="$1" -v m="$2" -v c="$3" '$1 == n && $2 == m { print $c }' "$tmp/runs" | median; }
least() { awk -v n="$1" -v m="$2" -v c="$3" '$1 == n && $2 == m { print $c }' "$tmp/runs" | sort -g | head -n 1; }
for b in "${builds[@]}"; do
  echo "$b:"
  printf '%-15s %7s %7s %6s %8s %8s %6s %7s %7s %6s %4s %4s\n' program pool_s one_s wall_x pool_cpu one_cpu one_c/w \
    pool_MB one_MB mem_x thp th1
  for n in "${names[@]}"; do
    k="$b.$n"
    awk -v n="$n" -v pw="$(col "$k" pool 3)" -v ow="$(col "$k" one 3)" -v pc="$(col "$k" pool 4)" \
        -v oc="$(col "$k" one 4)" -v pm="$(col "$k" pool 5)" -v om="$(col "$k" one 5)" \
        -v pt="$(col "$k" pool 6)" -v ot="$(col "$k" one 6)" -v lpw="$(least "$k" pool 3)" \
        -v low="$(least "$k" one 3)" -v lpm="$(least "$k" pool 5)" -v lom="$(least "$k" one 5)" 'BEGIN {
      # Marked where the medians and the least figures both are past the
      # aim: a busy round, or the timing of the collector (its growth follows
      # the share of time it takes), moves one of them alone.
      mark = ""
      if (pw > ow * 1.10 && lpw > low * 1.10 && pw - ow > 0.02) mark = mark " SLOW"
      if (pm > om * 1.10 && lpm > lom * 1.10 && pm - om > 1024) mark = mark " MEM"
      printf "%-15s %7.3f %7.3f %6.2f %8.2f %8.2f %6.2f %7.1f %7.1f %6.2f %4d %4d%s\n", n, pw, ow, pw / ow, pc, oc,
        oc / ow, pm / 1024, om / 1024, pm / om, pt, ot, mark }'
  done
done
if [ -n "${BASE:-}" ]; then
  echo "new / base, the medians of each mode:"
  printf '%-15s %7s %7s %7s %7s %7s %7s\n' program pool_s one_s pool_cpu one_cpu pool_MB one_MB
  for n in "${names[@]}"; do
    line="$n"
    for c in "pool 3" "one 3" "pool 4" "one 4" "pool 5" "one 5"; do
      set -- $c
      line="$line $(awk -v a="$(col "new.$n" "$1" "$2")" -v b="$(col "base.$n" "$1" "$2")" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')"
    done
    # shellcheck disable=SC2086
    printf '%-15s %7s %7s %7s %7s %7s %7s\n' $line
  done
fi
