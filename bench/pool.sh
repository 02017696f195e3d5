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
#   parsed and walked (bench/json.sh's two programs, read from its text).
# - gc.trees: bench/gc_trees.sh's binary trees (bench/opt/trees.zyl) at
#   depth 18.
# - trees: binary trees at depth 18 with `for` loops the build could make
#   parallel (each iteration builds and checks a tree).
# - par.churn: a written `par for` that builds and checks 12000 trees of
#   depth 10 beside a long-lived tree of depth 18.
# - par.deep: par.churn beside a tree of depth 20 (a heap near 100 MB):
#   the collections mark in parallel, the one tree shared out among the
#   stopped workers.
# - par.comp: a written `par for` of arithmetic alone (no allocation, no
#   shared word): the CPU time a parallel loop costs the machine itself,
#   against which par.churn's and the pipelines' CPU ratios are read.
# - par.rounds: par.comp's loop inside a loop of rounds, each call's
#   argument the round added to the iteration's (a chunk's capture of
#   an outer loop's variable).
# - pipe: nine tasks joined by channels of capacity 1, 100k values;
#   pipework: nine tasks joined by channels of 16, each value worked on.
# - most: the pipework pipeline counting the stages at work at once (a
#   shared atomic), with ZYL_THREADS=1 and 2, and its CPU time over wall
#   time: the threads a program uses. The count is not that bound: a stage
#   that gives its run to the waiting ones at a loop poll (so that every
#   ready task gets a turn) is parked inside its work, and counts, while
#   another runs; with ZYL_THREADS=1 it reads 2 or 3 at a CPU / wall of
#   1.0 (quiet cores).
# - users.marching, users.fuzzpatch, users.gossip, users.epidemic,
#   users.paxos: bench/users/ programs whose pool figures lagged one
#   thread's (a parallel loop's copies of the lists it writes, small heaps
#   collected often under the pool, hand-offs between tasks).
# BASE=DIR (a checkout with its compiler built) builds every program with
# that compiler and runtime too, and runs them in the same rounds: a second
# table, and the before / after ratios of the pool's wall time and peak.
# LOCK=FILE holds an flock on FILE for the timed runs, some 90 s at a time
# (the builds and inputs come before it, and others' holds between);
# OFF=WORDS builds the second table's programs with ZYL_OPT_OFF=WORDS
# instead of BASE's compiler: a strategy's figures on and off; CPUS=LIST runs every timed program under
# taskset -c LIST (its default pool is then that many threads).
# SIZES=LIST (e.g. "2 4 8") runs every program with ZYL_THREADS set to each
# in the same rounds too, and prints the medians of wall and CPU time by
# pool size: how a program's time grows or falls with its threads. BUSY=N
# (with CPUS) keeps N busy loops on those CPUs for the timed rounds, a load
# that stays the same from round to round, as a shared machine's does not.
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

# bench/json.sh's two programs, taken from its text: the walk, then the
# document's part after it and the file reader's before it.
json_part() {
  awk -v start="$1" 'on && /^ZYL$/ { exit } on { print } index($0, start) == 1 { on = 1 }' "$ROOT/bench/json.sh"
}
json_part 'cat >"$tmp/walk.zyl"' >"$tmp/walk.zyl"
{ cat "$tmp/walk.zyl"; json_part 'cat "$tmp/walk.zyl" - >'; } >"$tmp/json.zyl"
{ json_part 'cat - "$tmp/walk.zyl" >'; cat "$tmp/walk.zyl"; } >"$tmp/jsonfile.zyl"
grep -q '^fn walk' "$tmp/walk.zyl" && grep -q '^fn main' "$tmp/json.zyl" && grep -q '^fn main' "$tmp/jsonfile.zyl" ||
  { echo "pool.sh: bench/json.sh's programs not found in its text"; exit 1; }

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
progs+=("gc.trees|$tmp/gctrees.zyl|")
progs+=("trees|$tmp/trees.zyl|" "par.churn|$tmp/parchurn.zyl|" "par.deep|$tmp/pardeep.zyl|" "par.comp|$tmp/parcomp.zyl|")
progs+=("par.rounds|$tmp/parrounds.zyl|" "pipe|$tmp/pipe.zyl|" "pipework|$tmp/pipework.zyl|")
for n in marching fuzzpatch gossip epidemic paxos; do progs+=("users.$n|$ROOT/bench/users/$n.zyl|"); done

# With SETS (words among users conc par tasks), more rows: users.NAME for
# bench/users.sh's programs, conc.NAME for bench/conc/'s, and par.NAME and
# tasks.NAME for the zyl programs written out in bench/par.sh's and
# bench/tasks.sh's text (each `cat >"$tmp/NAME.zyl" <<'ZYL'` there, with
# par.sh's auto, the sum as a plain `for`, and tasks.sh's million).
for set in ${SETS:-}; do
  case "$set" in
  users)
    for n in $(sed -n 's/^progs="\${\*:-\(.*\)}"$/\1/p' "$ROOT/bench/users.sh" | tr ' ' '\n' | sed 's/@.*//' | sort -u); do
      case " ${progs[*]} " in *" users.$n|"*) continue ;; esac
      progs+=("users.$n|$ROOT/bench/users/$n.zyl|")
    done ;;
  conc)
    for f in "$ROOT"/bench/conc/*.zyl; do n="$(basename "$f" .zyl)"; progs+=("conc.$n|$f|"); done ;;
  par | tasks)
    for n in $(sed -n "s/^cat >\"\\\$tmp\/\(.*\)\.zyl\" <<'ZYL'\$/\1/p" "$ROOT/bench/$set.sh"); do
      awk -v start="cat >\"\$tmp/$n.zyl\" <<'ZYL'" 'on && /^ZYL$/ { exit } on { print } $0 == start { on = 1 }' \
        "$ROOT/bench/$set.sh" >"$tmp/$set.$n.zyl"
      progs+=("$set.$n|$tmp/$set.$n.zyl|")
    done
    if [ "$set" = par ]; then
      sed 's/par for/for/' "$tmp/par.sum.zyl" >"$tmp/par.auto.zyl"
      progs+=("par.auto|$tmp/par.auto.zyl|")
    else
      sed -e 's/round < 100\b/round < 1/' -e 's/\b1000\b/1000000/g' "$tmp/tasks.spawn.zyl" >"$tmp/tasks.million.zyl"
      progs+=("tasks.million|$tmp/tasks.million.zyl|")
    fi ;;
  *) echo "pool.sh: no set $set"; exit 1 ;;
  esac
done

wanted() {
  [ ${#only[@]} -eq 0 ] && return 0
  local w
  for w in "${only[@]}"; do [ "$w" = "$1" ] && return 0; done
  return 1
}

# bench/gc_trees.sh's binary trees (bench/opt/trees.zyl) at depth 18.
sed 's/max_depth := 16/max_depth := 18/' "$ROOT/bench/opt/trees.zyl" >"$tmp/gctrees.zyl"
tree_fns="$(sed -n '/^struct Node/,/^    n$/p' "$tmp/trees.zyl")"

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

sed 's/make(18)/make(20)/; s/depth 18/depth 20/' "$tmp/parchurn.zyl" >"$tmp/pardeep.zyl"

cat >"$tmp/parcomp.zyl" <<'ZYL'
fn work(v int) int
    mut x := v
    for i in 0..20000
        x = (x * 1103515245 + 12345) % 2147483648
    x

fn main()
    mut total := 0
    par for i in 0..12000
        total += work(i) % 7
    print(total)
ZYL

cat >"$tmp/parrounds.zyl" <<'ZYL'
fn work(v int) int
    mut x := v
    for i in 0..20000
        x = (x * 1103515245 + 12345) % 2147483648
    x

fn main()
    mut total := 0
    for round in 0..4
        par for i in 0..3000
            total += work(i + round) % 7
    print(total)
ZYL

# The inputs: bench/text.sh's words, bench/regex.sh's lines and
# bench/json.sh's records (smaller, so that a round stays short).
python3 "$ROOT/bench/text/gen_words.py" "$TEXT_MB" "$tmp/words.txt"
python3 "$ROOT/bench/json/gen_records.py" $(( (TEXT_MB + 1) / 2 )) "$tmp/data.json"
python3 "$ROOT/bench/regex/gen.py" "$tmp/lines.txt" $(( (TEXT_MB + 1) / 2 ))

if wanted most; then
  "$EXE" build "$tmp/most.zyl" -o "$tmp/most" >/dev/null
  for t in 1 2; do
    n="$(ZYL_THREADS=$t "$tmp/runstat" "$tmp/most.stat" "$tmp/most")"
    read -r wall cpu _ <"$tmp/most.stat"
    echo "most: with ZYL_THREADS=$t at most $n of 8 stages at work at once, CPU / wall $(awk -v c="$cpu" -v w="$wall" 'BEGIN { printf "%.2f", c / w }')"
  done
fi

builds=(new)
[ -n "${BASE:-}${OFF:-}" ] && builds=(base new)
names=()
declare -A exe args
for p in "${progs[@]}"; do
  IFS='|' read -r n src a <<<"$p"
  wanted "$n" || continue
  names+=("$n")
  args[$n]="$a"
  exe[new.$n]="$tmp/new.$n"
  # Four builds at a time: the users set alone is some 150 programs.
  "$EXE" build "$src" -o "${exe[new.$n]}" >/dev/null &
  if [ -n "${BASE:-}" ]; then
    exe[base.$n]="$tmp/base.$n"
    ZYL_ROOT="$BASE" "$BASE/.native/zyl" build "$src" -o "${exe[base.$n]}" >/dev/null &
  elif [ -n "${OFF:-}" ]; then
    exe[base.$n]="$tmp/base.$n"
    ZYL_OPT_OFF="$OFF" "$EXE" build "$src" -o "${exe[base.$n]}" >/dev/null &
  fi
  while [ "$(jobs -rp | wc -l)" -ge 4 ]; do wait -n; done
done
wait
for n in "${names[@]}"; do
  for b in "${builds[@]}"; do [ -x "${exe[$b.$n]}" ] || { echo "pool.sh: $b.$n did not build"; exit 1; }; done
done

pin=()
[ -n "${CPUS:-}" ] && pin=(taskset -c "$CPUS")
busy=()
if [ -n "${BUSY:-}" ]; then
  [ -n "${CPUS:-}" ] || { echo "pool.sh: BUSY needs CPUS"; exit 1; }
  printf 'int main(void) { for (volatile unsigned long x = 0;; x++) {} }\n' >"$tmp/spin.c"
  gcc -O2 -o "$tmp/spin" "$tmp/spin.c"
  for _ in $(seq "$BUSY"); do
    taskset -c "$CPUS" "$tmp/spin" &
    busy+=($!)
  done
  trap 'kill "${busy[@]}" 2>/dev/null; rm -rf "$tmp"' EXIT
fi
sizes=(${SIZES:-})
[ -n "${LOCK:-}" ] && exec 9>>"$LOCK"
echo "$(nproc) cores${CPUS:+, the programs on CPUs $CPUS}${BUSY:+ beside $BUSY busy loops}; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
# One line per run in $tmp/runs: build.name mode wall cpu peak_kb threads.
# The order of the modes alternates from round to round, so that a change
# of the machine's load falls on both alike.
: >"$tmp/runs"
for r in $(seq "$ROUNDS"); do
  for n in "${names[@]}"; do
    # A hold of the lock lasts till about 90 s, then lets the others in.
    if [ -n "${LOCK:-}" ] && [ -z "${held:-}" ]; then
      flock 9
      held=$SECONDS
    fi
    for b in "${builds[@]}"; do
      modes="pool one"
      for k in "${sizes[@]}"; do modes="$modes t$k"; done
      [ $((r % 2)) = 0 ] && modes="$(printf '%s\n' $modes | tac | tr '\n' ' ')"
      for mode in $modes; do
        t=""
        [ "$mode" = one ] && t=1
        [ "${mode#t}" != "$mode" ] && t="${mode#t}"
        # shellcheck disable=SC2086
        ZYL_THREADS=$t "${pin[@]}" "$tmp/runstat" "$tmp/t" "${exe[$b.$n]}" ${args[$n]} >"$tmp/$b.$n.$mode.out"
        echo "$b.$n $mode $(cat "$tmp/t")" >>"$tmp/runs"
      done
      cmp -s "$tmp/$b.$n.pool.out" "$tmp/$b.$n.one.out" || echo "$b $n: the outputs differ"
      for k in "${sizes[@]}"; do
        cmp -s "$tmp/$b.$n.pool.out" "$tmp/$b.$n.t$k.out" || echo "$b $n: the output with ZYL_THREADS=$k differs"
      done
    done
    [ -n "${BASE:-}${OFF:-}" ] && { cmp -s "$tmp/base.$n.one.out" "$tmp/new.$n.one.out" || echo "$n: base and new outputs differ"; }
    if [ -n "${held:-}" ] && [ $((SECONDS - held)) -ge 90 ]; then
      flock -u 9
      held=""
    fi
  done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
[ ${#busy[@]} -gt 0 ] && kill "${busy[@]}" 2>/dev/null
[ -n "${LOCK:-}" ] && exec 9>&-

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
if [ ${#sizes[@]} -gt 0 ]; then
  for b in "${builds[@]}"; do
    echo "$b, medians by ZYL_THREADS (wall s / CPU s):"
    printf '%-15s' program
    for k in 1 "${sizes[@]}" pool; do printf ' %-13s' "$k"; done
    echo
    for n in "${names[@]}"; do
      printf '%-15s' "$n"
      for mode in one $(for k in "${sizes[@]}"; do echo "t$k"; done) pool; do
        printf ' %6.3f/%-6.2f' "$(col "$b.$n" "$mode" 3)" "$(col "$b.$n" "$mode" 4)"
      done
      echo
    done
  done
fi
if [ -n "${BASE:-}${OFF:-}" ]; then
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
