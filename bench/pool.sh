#!/usr/bin/env bash
# The worker pool against one thread: each program run with the default
# pool and with ZYL_THREADS=1, best of ROUNDS runs interleaved; wall time,
# CPU time (user + system) and peak memory, and the ratios pool / one thread.
# Aims: peak memory with the pool within 1.10x of one thread on the
# allocating programs (trees, json, strbuild, dijkstra), wall time no worse
# than one thread's on any; with ZYL_THREADS=1 the pipelines use about one
# core (CPU / wall near 1 or below on an idle machine).
# 1. trees: binary trees at depth 18 with `for` loops the build could make
#    parallel (each iteration builds and checks a tree).
# 2. json: a document of 200k values made, texted, parsed back and walked
#    (a recursive walk over lists of members).
# 3. strbuild: bench/opt/strbuild.zyl.
# 4. dijkstra: a binary-heap priority queue over 200k nodes, `for e in
#    g.adj[u]` with the graph a parameter.
# 5. pipe: nine tasks joined by channels of capacity 1, 100k values.
# 6. pipework: nine tasks joined by channels of 16, each value worked on.
# 7. most: the pipework pipeline counting the stages at work at once (a
#    shared atomic), with ZYL_THREADS=1 and 2: the threads a program uses.
# Usage: bench/pool.sh [ZYL_EXE] [ROUNDS]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
ROUNDS="${2:-3}"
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

cp "$ROOT/bench/opt/strbuild.zyl" "$tmp/strbuild.zyl"
cp "$ROOT/bench/text/dijkstra.zyl" "$tmp/dijkstra.zyl"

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
"$EXE" build "$tmp/most.zyl" -o "$tmp/most" >/dev/null
for t in 1 2; do
  echo "most: with ZYL_THREADS=$t at most $(ZYL_THREADS=$t "$tmp/most") of 8 stages at work at once"
done

names=(trees json strbuild dijkstra pipe pipework)
for n in "${names[@]}"; do
  "$EXE" build "$tmp/$n.zyl" -o "$tmp/$n" >/dev/null
done

# best wall, its CPU seconds and the highest peak over the rounds
declare -A wall cpu peak
for r in $(seq "$ROUNDS"); do
  for n in "${names[@]}"; do
    for mode in pool one; do
      t=""
      [ "$mode" = one ] && t=1
      ZYL_THREADS=$t /usr/bin/time -f "%e %U %S %M" -o "$tmp/t" "$tmp/$n" >"$tmp/$n.$mode.out"
      read -r e u s m <"$tmp/t"
      k="$n.$mode"
      if [ -z "${wall[$k]:-}" ] || awk -v a="$e" -v b="${wall[$k]}" 'BEGIN{exit !(a < b)}'; then
        wall[$k]=$e
        cpu[$k]=$(awk -v u="$u" -v s="$s" 'BEGIN{printf "%.2f", u + s}')
      fi
      if [ -z "${peak[$k]:-}" ] || [ "$m" -gt "${peak[$k]}" ]; then peak[$k]=$m; fi
    done
    cmp -s "$tmp/$n.pool.out" "$tmp/$n.one.out" || echo "$n: the outputs differ"
  done
done

printf '%-9s %8s %8s %7s %7s %7s %7s %7s %7s %7s\n' program pool_s one_s wall_x pool_cpu one_cpu one_c/w pool_MB one_MB mem_x
for n in "${names[@]}"; do
  awk -v n="$n" -v pw="${wall[$n.pool]}" -v ow="${wall[$n.one]}" -v pc="${cpu[$n.pool]}" -v oc="${cpu[$n.one]}" \
      -v pm="${peak[$n.pool]}" -v om="${peak[$n.one]}" 'BEGIN{
    printf "%-9s %8.2f %8.2f %7.2f %7.2f %7.2f %7.2f %7.1f %7.1f %7.2f\n", n, pw, ow, pw / ow, pc, oc, oc / ow,
      pm / 1024, om / 1024, pm / om }'
done
