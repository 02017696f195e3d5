#!/usr/bin/env bash
# The threaded runtime, each case in zyl beside a C program (gcc -O2,
# pthreads) and a Go program doing the same; without `go` its column says
# "go: not installed".
# 1. Spawning and waiting for 100,000 tasks that add two ints (in groups of
#    1,000; C starts and joins a thread per task): time and peak memory.
#    Aim: within 2x of Go.
# 2. 10 million uncontended `with` blocks against pthread_mutex_lock and
#    unlock. Aim: within 1.5x of pthread_mutex and of Go's sync.Mutex.
#    With ZYL_OPT_OFF=mutexfast beside it (runtime calls, not inline).
# 3. Eight CPU-bound tasks under ZYL_THREADS=1 and =8: the speed-up. Aim: 6x
#    or more on 8 idle cores.
# 4. A pointer-heavy loop built with and without ZYL_SANITIZE=race: the
#    slowdown. Aim: under 10x.
# 5. Eight tasks each taking one mutex 100,000 times under ZYL_THREADS=8,
#    against eight goroutines on a sync.Mutex. Aim: within 5x of Go.
# 6. Case 1 as one round of a million tasks, all in one `TaskGroup[int]`
#    until its wait_all, against a million goroutines on a WaitGroup: time
#    and peak memory. Aim: memory within 1.5x of Go's.
#    With ZYL_OPT_OFF=groupslim beside it (members keep their records).
# 7. Case 6 run by a task: its children are linked from it for a cancel.
# Usage: bench/tasks.sh [ZYL_EXE]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
. "$ROOT/bench/measure.sh"

cat >"$tmp/spawn.zyl" <<'ZYL'
fn add(a int, b int) int
    a + b

fn main()
    mut total := 0
    mut round := 0
    while round < 100
        mut g := TaskGroup[int]()
        mut i := 0
        while i < 1000
            g.add(spawn add(round * 1000 + i, 1))
            i += 1
        rs := g.wait_all() else []
        for r in rs
            total += r
        round += 1
    print(total)
ZYL
cat >"$tmp/spawn.c" <<'C'
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
typedef struct { int64_t a, b, r; } Job;
static void *add(void *p) { Job *j = p; j->r = j->a + j->b; return 0; }
int main(void) {
    static Job jobs[1000];
    static pthread_t ts[1000];
    int64_t total = 0;
    for (int round = 0; round < 100; round++) {
        for (int i = 0; i < 1000; i++) {
            jobs[i].a = round * 1000 + i;
            jobs[i].b = 1;
            pthread_create(&ts[i], 0, add, &jobs[i]);
        }
        for (int i = 0; i < 1000; i++) {
            pthread_join(ts[i], 0);
            total += jobs[i].r;
        }
    }
    printf("%lld\n", (long long)total);
    return 0;
}
C

cat >"$tmp/with.zyl" <<'ZYL'
fn main()
    m := Mutex(0)
    mut i := 0
    while i < 10000000
        with m as mut c
            c += 1
        i += 1
    print(m.get())
ZYL
cat >"$tmp/with.c" <<'C'
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
static pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
static volatile int64_t c;
int main(void) {
    for (int64_t i = 0; i < 10000000; i++) {
        pthread_mutex_lock(&m);
        c += 1;
        pthread_mutex_unlock(&m);
    }
    printf("%lld\n", (long long)c);
    return 0;
}
C

cat >"$tmp/cpu.zyl" <<'ZYL'
fn work(seed int) int
    mut s := seed
    mut k := 0
    while k < 100000000
        s = (s * 31 + k) % 1000003
        k += 1
    s

fn main()
    mut g := TaskGroup[int]()
    for i in 0..8
        g.add(spawn work(i))
    mut total := 0
    rs := g.wait_all() else []
    for r in rs
        total += r
    print(total)
ZYL
cat >"$tmp/cpu.c" <<'C'
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
static int64_t res[8];
static void *work(void *p) {
    int64_t i = (int64_t)p, s = i;
    for (int64_t k = 0; k < 100000000; k++) s = (s * 31 + k) % 1000003;
    res[i] = s;
    return 0;
}
int main(void) {
    pthread_t ts[8];
    for (int64_t i = 0; i < 8; i++) pthread_create(&ts[i], 0, work, (void *)i);
    int64_t total = 0;
    for (int i = 0; i < 8; i++) {
        pthread_join(ts[i], 0);
        total += res[i];
    }
    printf("%lld\n", (long long)total);
    return 0;
}
C

cat >"$tmp/spawn.go" <<'GO'
package main

import (
	"fmt"
	"sync"
)

func main() {
	var total int64
	res := make([]int64, 1000)
	for round := 0; round < 100; round++ {
		var wg sync.WaitGroup
		for i := 0; i < 1000; i++ {
			wg.Add(1)
			go func(i int, a, b int64) { res[i] = a + b; wg.Done() }(i, int64(round*1000+i), 1)
		}
		wg.Wait()
		for _, r := range res {
			total += r
		}
	}
	fmt.Println(total)
}
GO
# Row 6: the same programs as one round of a million tasks.
for x in zyl go; do
  sed -e 's/round < 100\b/round < 1/' -e 's/\b1000\b/1000000/g' "$tmp/spawn.$x" >"$tmp/million.$x"
done
sed 's/^fn main()/fn counted()/' "$tmp/million.zyl" >"$tmp/intask.zyl"
printf '\nfn main() ! Trapped\n    t := spawn counted()\n    t.wait()?\n' >>"$tmp/intask.zyl"
cat >"$tmp/with.go" <<'GO'
package main

import (
	"fmt"
	"sync"
)

func main() {
	var m sync.Mutex
	var c int64
	for i := 0; i < 10000000; i++ {
		m.Lock()
		c++
		m.Unlock()
	}
	fmt.Println(c)
}
GO
cat >"$tmp/cpu.go" <<'GO'
package main

import (
	"fmt"
	"sync"
)

func main() {
	res := make([]int64, 8)
	var wg sync.WaitGroup
	for i := 0; i < 8; i++ {
		wg.Add(1)
		go func(i int) {
			s := int64(i)
			for k := int64(0); k < 100000000; k++ {
				s = (s*31 + k) % 1000003
			}
			res[i] = s
			wg.Done()
		}(i)
	}
	wg.Wait()
	var total int64
	for _, r := range res {
		total += r
	}
	fmt.Println(total)
}
GO

cat >"$tmp/crowd.zyl" <<'ZYL'
fn work(m Mutex[int], k int)
    for _ in 0..k
        with m as mut c
            c += 1

fn main()
    m := Mutex[int](0)
    mut g := TaskGroup()
    for _ in 0..8
        g.add(spawn work(m, 100000))
    g.wait_all() else e
        print(e)
    print(m.get())
ZYL
cat >"$tmp/crowd.go" <<'GO'
package main

import (
	"fmt"
	"sync"
)

func main() {
	var m sync.Mutex
	var c int64
	var wg sync.WaitGroup
	for w := 0; w < 8; w++ {
		wg.Add(1)
		go func() {
			for i := 0; i < 100000; i++ {
				m.Lock()
				c++
				m.Unlock()
			}
			wg.Done()
		}()
	}
	wg.Wait()
	fmt.Println(c)
}
GO

cat >"$tmp/ptr.zyl" <<'ZYL'
# Mutex: the threaded runtime, as a sanitized program has.
fn main()
    n := 100000
    unsafe
        p := mem.alloc(n, 0)
        mut round := 0
        while round < 50
            mut i := 0
            while i < n
                q := p.offset(i)
                q.write(q.read() + i)
                i += 1
            round += 1
        print(p.offset(n - 1).read())
        mem.free(p)
ZYL

for c in spawn with cpu; do
  gcc -O2 -pthread -o "$tmp/$c.cbin" "$tmp/$c.c"
  "$EXE" build "$tmp/$c.zyl" -o "$tmp/$c.bin" >/dev/null
done
"$EXE" build "$tmp/ptr.zyl" -o "$tmp/ptr.bin" >/dev/null
"$EXE" build "$tmp/crowd.zyl" -o "$tmp/crowd.bin" >/dev/null
"$EXE" build "$tmp/million.zyl" -o "$tmp/million.bin" >/dev/null
ZYL_OPT_OFF=groupslim "$EXE" build "$tmp/million.zyl" -o "$tmp/million_off.bin" >/dev/null
"$EXE" build "$tmp/intask.zyl" -o "$tmp/intask.bin" >/dev/null
ZYL_OPT_OFF=groupslim "$EXE" build "$tmp/intask.zyl" -o "$tmp/intask_off.bin" >/dev/null
ZYL_SANITIZE=race "$EXE" build "$tmp/ptr.zyl" -o "$tmp/ptr_race.bin" >/dev/null
ZYL_OPT_OFF=mutexfast "$EXE" build "$tmp/with.zyl" -o "$tmp/with_off.bin" >/dev/null

have_go=0
if go version >/dev/null 2>&1; then
  have_go=1
  export GOCACHE="$tmp/gocache" GOPATH="$tmp/gopath" GOFLAGS=-mod=mod GO111MODULE=off
  for c in spawn with cpu crowd million; do go build -o "$tmp/$c.gobin" "$tmp/$c.go"; done
fi

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b <= 0) print "-"; else printf "%.2f", a / b }'; }
# The Go column of case $1: its time (and peak memory), and zyl's ratio to it.
go_col() {
  if [ "$have_go" = 0 ]; then echo "go: not installed"; return; fi
  local zs="$2" zk="$3"
  measure "$1_go" "$tmp/$1.gobin"
  same "$tmp/$1_z.out" "$out"
  echo "go ${secs}s ${peak_kb} KB, zyl $(ratio "$zs" "$secs")x time, $(ratio "$zk" "$peak_kb")x memory of Go"
}

same() {
  if ! cmp -s "$1" "$2"; then echo "tasks.sh: outputs differ: $1 $2" >&2; exit 1; fi
}

measure spawn_z "$tmp/spawn.bin"; zs=$secs; zk=$peak_kb; zo=$out
measure spawn_c "$tmp/spawn.cbin"; cs=$secs; ck=$peak_kb; same "$zo" "$out"
echo "spawn+wait 100,000 tasks: zyl ${zs}s ${zk} KB, C ${cs}s ${ck} KB; time $(ratio "$zs" "$cs")x, memory $(ratio "$zk" "$ck")x of C; $(go_col spawn "$zs" "$zk")"

measure with_z "$tmp/with.bin"; zs=$secs; zk=$peak_kb; zo=$out
measure with_c "$tmp/with.cbin"; cs=$secs; same "$zo" "$out"
measure with_off "$tmp/with_off.bin"; os=$secs; same "$zo" "$out"
echo "10M uncontended with blocks: zyl ${zs}s (mutexfast off ${os}s), pthread_mutex ${cs}s; $(ratio "$zs" "$cs")x; $(go_col with "$zs" "$zk")"

ZYL_THREADS=1 measure cpu_1 "$tmp/cpu.bin"; one=$secs; zo=$out
ZYL_THREADS=8 measure cpu_z "$tmp/cpu.bin"; eight=$secs; zk=$peak_kb; same "$zo" "$out"
measure cpu_c "$tmp/cpu.cbin"; cs=$secs; same "$zo" "$out"
echo "8 CPU-bound tasks: ZYL_THREADS=1 ${one}s, =8 ${eight}s, speed-up $(ratio "$one" "$eight")x; C 8 threads ${cs}s ($(ratio "$eight" "$cs")x of C); $(go_col cpu "$eight" "$zk")"

measure ptr_plain "$tmp/ptr.bin"; ps=$secs; zo=$out
measure ptr_race "$tmp/ptr_race.bin"; rs=$secs; same "$zo" "$out"
echo "pointer loop: plain ${ps}s, race sanitizer ${rs}s, slowdown $(ratio "$rs" "$ps")x"

ZYL_THREADS=8 measure crowd_z "$tmp/crowd.bin"; zs=$secs; zk=$peak_kb
echo "8 tasks crowding one mutex: zyl ${zs}s; $(GOMAXPROCS=8 go_col crowd "$zs" "$zk")"

measure million_z "$tmp/million.bin"; zs=$secs; zk=$peak_kb
measure million_off "$tmp/million_off.bin"; os=$secs; ok=$peak_kb; same "$tmp/million_z.out" "$out"
echo "1M tasks in one group: zyl ${zs}s ${zk} KB (groupslim off ${os}s ${ok} KB); $(go_col million "$zs" "$zk")"

measure intask_z "$tmp/intask.bin"; zs=$secs; zk=$peak_kb; same "$tmp/million_z.out" "$out"
measure intask_off "$tmp/intask_off.bin"; os=$secs; ok=$peak_kb; same "$tmp/million_z.out" "$out"
echo "1M tasks in one group, started by a task: zyl ${zs}s ${zk} KB (groupslim off ${os}s ${ok} KB); $(go_col million "$zs" "$zk")"
