#!/usr/bin/env bash
# Channels and fork runs, each beside a Go program and a C program (gcc -O2,
# a pthread mutex and condition-variable ring); without `go` its column says
# "go: not installed". Best of three runs each.
# 1. 10 million ints through a `Channel[int](64)` from one task to another.
#    Aim: within 2x of Go's buffered channel, peak memory flat.
# 2. `fib(40)` written as a fork run under ZYL_THREADS=1 and =8. Aim: 5x or
#    more on 8 idle cores; the program built with ZYL_PARALLEL=0 no more
#    than 10% slower than the plain recursion `fib(n - 1) + fib(n - 2)`.
# 3. A generator of 10 million ints read by `for`, beside the same loop
#    written with `while`. Aim: within 3x.
# 4. A `select` taking 2 million ints from two producers on `Channel[int](64)`s
#    until both are closed, beside Go's `select`. Aim: within 5x of Go.
# Usage: bench/channels.sh [ZYL_EXE]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
. "$ROOT/bench/measure.sh"

cat >"$tmp/pipe.zyl" <<'ZYL'
fn produce(c Channel[int], n int)
    mut i := 0
    while i < n
        c.send(i)
        i += 1
    c.close()

fn main()
    c := Channel[int](64)
    t := spawn produce(c, 10000000)
    mut sum := 0
    for v in c
        sum += v
    t.wait() else e
        print(e)
    print(sum)
ZYL
cat >"$tmp/pipe.go" <<'GO'
package main

import "fmt"

func main() {
	c := make(chan int, 64)
	go func() {
		for i := 0; i < 10000000; i++ {
			c <- i
		}
		close(c)
	}()
	sum := 0
	for v := range c {
		sum += v
	}
	fmt.Println(sum)
}
GO
cat >"$tmp/pipe.c" <<'C'
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#define CAP 64
static int64_t ring[CAP];
static int head, count, closed;
static pthread_mutex_t mu = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t room = PTHREAD_COND_INITIALIZER, data = PTHREAD_COND_INITIALIZER;
static void *produce(void *p) {
    (void)p;
    for (int64_t i = 0; i < 10000000; i++) {
        pthread_mutex_lock(&mu);
        while (count == CAP) pthread_cond_wait(&room, &mu);
        ring[(head + count) % CAP] = i;
        count++;
        pthread_cond_signal(&data);
        pthread_mutex_unlock(&mu);
    }
    pthread_mutex_lock(&mu);
    closed = 1;
    pthread_cond_signal(&data);
    pthread_mutex_unlock(&mu);
    return 0;
}
int main(void) {
    pthread_t t;
    pthread_create(&t, 0, produce, 0);
    int64_t sum = 0;
    for (;;) {
        pthread_mutex_lock(&mu);
        while (count == 0 && !closed) pthread_cond_wait(&data, &mu);
        if (count == 0) { pthread_mutex_unlock(&mu); break; }
        int64_t v = ring[head];
        head = (head + 1) % CAP;
        count--;
        pthread_cond_signal(&room);
        pthread_mutex_unlock(&mu);
        sum += v;
    }
    pthread_join(t, 0);
    printf("%lld\n", (long long)sum);
    return 0;
}
C

cat >"$tmp/fib.zyl" <<'ZYL'
fn fib(n int) int
    if n < 2
        return n
    a := fib(n - 1)
    b := fib(n - 2)
    a + b

fn main()
    print(fib(40))
ZYL
cat >"$tmp/plain.zyl" <<'ZYL'
fn fib(n int) int
    if n < 2
        return n
    fib(n - 1) + fib(n - 2)

fn main()
    print(fib(40))
ZYL
cat >"$tmp/fib.go" <<'GO'
package main

import "fmt"

func fib(n int) int {
	if n < 2 {
		return n
	}
	return fib(n-1) + fib(n-2)
}

func main() { fmt.Println(fib(40)) }
GO
cat >"$tmp/fib.c" <<'C'
#include <stdio.h>
static long fib(long n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }
int main(void) { printf("%ld\n", fib(40)); return 0; }
C

cat >"$tmp/gen.zyl" <<'ZYL'
fn upto(n int) Seq[int]
    mut i := 0
    while i < n
        yield i
        i += 1

fn main()
    mut sum := 0
    for v in upto(10000000)
        sum += v % 7
    print(sum)
ZYL
cat >"$tmp/loop.zyl" <<'ZYL'
fn main()
    mut sum := 0
    mut i := 0
    while i < 10000000
        sum += i % 7
        i += 1
    print(sum)
ZYL

cat >"$tmp/sel.zyl" <<'ZYL'
fn prod(ch Channel[int], n int)
    for i in 0..n
        ch.send(i)
    ch.close()

fn main()
    a := Channel[int](64)
    b := Channel[int](64)
    pa := spawn prod(a, 1000000)
    pb := spawn prod(b, 1000000)
    mut s := 0
    while true
        select
            v := a.recv() =>
                s += v
            v := b.recv() =>
                s += v
            closed =>
                break
    pa.wait() else e
        print(e)
    pb.wait() else e
        print(e)
    print(s)
ZYL
cat >"$tmp/sel.go" <<'GO'
package main

import "fmt"

func prod(ch chan int, n int) {
	for i := 0; i < n; i++ {
		ch <- i
	}
	close(ch)
}

func main() {
	a, b := make(chan int, 64), make(chan int, 64)
	go prod(a, 1000000)
	go prod(b, 1000000)
	s := 0
	for a != nil || b != nil {
		select {
		case v, ok := <-a:
			if !ok {
				a = nil
			} else {
				s += v
			}
		case v, ok := <-b:
			if !ok {
				b = nil
			} else {
				s += v
			}
		}
	}
	fmt.Println(s)
}
GO

for c in pipe fib; do gcc -O2 -pthread -o "$tmp/$c.cbin" "$tmp/$c.c"; done
for c in pipe fib plain gen loop sel; do "$EXE" build "$tmp/$c.zyl" -o "$tmp/$c.bin" >/dev/null; done
ZYL_PARALLEL=0 "$EXE" build "$tmp/fib.zyl" -o "$tmp/fib_off.bin" >/dev/null

have_go=0
if go version >/dev/null 2>&1; then
  have_go=1
  export GOCACHE="$tmp/gocache" GOPATH="$tmp/gopath" GOFLAGS=-mod=mod GO111MODULE=off
  for c in pipe fib sel; do go build -o "$tmp/$c.gobin" "$tmp/$c.go"; done
fi

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b <= 0) print "-"; else printf "%.2f", a / b }'; }
# best NAME CMD...: the least time of three runs in secs, the largest peak in peak_kb.
best() {
  local name="$1" t=999999 k=0
  shift
  for _ in 1 2 3; do
    measure "$name" "$@"
    t=$(awk -v a="$secs" -v b="$t" 'BEGIN { print (a < b) ? a : b }')
    [ "$peak_kb" -gt "$k" ] && k=$peak_kb
  done
  secs=$t
  peak_kb=$k
}
same() {
  if ! cmp -s "$1" "$2"; then echo "channels.sh: outputs differ: $1 $2" >&2; exit 1; fi
}

best pipe_z "$tmp/pipe.bin"; zs=$secs; zk=$peak_kb
best pipe_c "$tmp/pipe.cbin"; cs=$secs; ck=$peak_kb; same "$tmp/pipe_z.out" "$out"
line="10M ints through Channel[int](64): zyl ${zs}s ${zk} KB, C ${cs}s ${ck} KB ($(ratio "$zs" "$cs")x of C)"
if [ "$have_go" = 1 ]; then
  best pipe_go "$tmp/pipe.gobin"; same "$tmp/pipe_z.out" "$out"
  line="$line, Go ${secs}s ${peak_kb} KB ($(ratio "$zs" "$secs")x of Go's time, $(ratio "$zk" "$peak_kb")x its memory)"
else
  line="$line, go: not installed"
fi
echo "$line"

ZYL_THREADS=1 best fib_1 "$tmp/fib.bin"; one=$secs
ZYL_THREADS=8 best fib_8 "$tmp/fib.bin"; eight=$secs; same "$tmp/fib_1.out" "$out"
best fib_off "$tmp/fib_off.bin"; off=$secs; same "$tmp/fib_1.out" "$out"
best fib_plain "$tmp/plain.bin"; plain=$secs; same "$tmp/fib_1.out" "$out"
best fib_c "$tmp/fib.cbin"; cs=$secs; same "$tmp/fib_1.out" "$out"
line="fib(40) fork run: ZYL_THREADS=1 ${one}s, =8 ${eight}s, speed-up $(ratio "$one" "$eight")x; ZYL_PARALLEL=0 ${off}s, plain recursion ${plain}s ($(ratio "$off" "$plain")x); C ${cs}s"
if [ "$have_go" = 1 ]; then
  best fib_go "$tmp/fib.gobin"; same "$tmp/fib_1.out" "$out"
  line="$line, Go ${secs}s"
fi
echo "$line"

best gen "$tmp/gen.bin"; gs=$secs; gk=$peak_kb
best loop "$tmp/loop.bin"; ls=$secs; same "$tmp/gen.out" "$out"
echo "generator of 10M ints read by for: ${gs}s ${gk} KB, while loop ${ls}s; $(ratio "$gs" "$ls")x"

best sel_z "$tmp/sel.bin"; zs=$secs
line="select over two producers, 2M ints: zyl ${zs}s"
if [ "$have_go" = 1 ]; then
  best sel_go "$tmp/sel.gobin"; same "$tmp/sel_z.out" "$out"
  line="$line, Go ${secs}s ($(ratio "$zs" "$secs")x of Go)"
else
  line="$line, go: not installed"
fi
echo "$line"
