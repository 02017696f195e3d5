#!/usr/bin/env bash
# Parallel loops, each in zyl beside C (gcc -O2 -fopenmp, `parallel for`)
# and Go (the range split over goroutines), best of three runs:
# 1. Adding `sqrt` of 100 million computed floats as ints, as a written
#    `par for` and as a plain `for` the build makes parallel: ZYL_THREADS=1
#    against =8. Aim: 6.5x or more on 8 idle cores, within 1.5x of OpenMP.
# 2. A parallel build of 10 million ints. Aim: within 1.5x of OpenMP, peak
#    memory under twice the final list (80 MB). Its iterations only push a
#    value of a step or two, so the loop runs in order; beside it the
#    chunked build (ZYL_OPT_OFF=smallbuild) that gathers the chunks' lists.
# 3. A 1024 x 1024 float `matmul`. Aim: faster than the plain C triple loop,
#    within 3x of OpenMP.
# 4. A filtered comprehension, `[work(i) par for i in 0..n if i % 3 != 0]`:
#    ZYL_THREADS=1 against =8, and Go; and one over the list a call gives.
#    Aim: the speed-up of part 1.
# Usage: bench/par.sh [ZYL_EXE]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
. "$ROOT/bench/measure.sh"

cat >"$tmp/sum.zyl" <<'ZYL'
fn main()
    mut s := 0
    par for i in 0..100000000
        x := i.to_float() * 0.5
        s += x.sqrt().to_int()
    print(s)
ZYL
sed 's/par for/for/' "$tmp/sum.zyl" >"$tmp/auto.zyl"
cat >"$tmp/sum.c" <<'C'
#include <math.h>
#include <stdint.h>
#include <stdio.h>
int main(void) {
    int64_t s = 0;
#pragma omp parallel for reduction(+ : s)
    for (int64_t i = 0; i < 100000000; i++) s += (int64_t)sqrt((double)i * 0.5);
    printf("%lld\n", (long long)s);
    return 0;
}
C
cat >"$tmp/sum.go" <<'GO'
package main

import (
	"fmt"
	"math"
	"runtime"
	"sync"
)

func main() {
	const n = 100000000
	w := runtime.NumCPU()
	parts := make([]int64, w)
	var wg sync.WaitGroup
	for k := 0; k < w; k++ {
		wg.Add(1)
		go func(k int) {
			defer wg.Done()
			var s int64
			for i := n * k / w; i < n*(k+1)/w; i++ {
				s += int64(math.Sqrt(float64(i) * 0.5))
			}
			parts[k] = s
		}(k)
	}
	wg.Wait()
	var s int64
	for _, p := range parts {
		s += p
	}
	fmt.Println(s)
}
GO

cat >"$tmp/build.zyl" <<'ZYL'
fn main()
    mut xs := []
    par for i in 0..10000000
        xs.push(i * 3 + 1)
    print(xs.len())
    print(xs[9999999])
ZYL
cat >"$tmp/build.c" <<'C'
#include <omp.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
int main(void) {
    const int64_t n = 10000000;
    int t = omp_get_max_threads();
    int64_t **parts = calloc(t, sizeof *parts), *lens = calloc(t, sizeof *lens);
#pragma omp parallel
    {
        int k = omp_get_thread_num(), w = omp_get_num_threads();
        int64_t lo = n * k / w, hi = n * (k + 1) / w, cap = 4, len = 0;
        int64_t *p = malloc(cap * sizeof *p);
        for (int64_t i = lo; i < hi; i++) {
            if (len == cap) p = realloc(p, (cap *= 2) * sizeof *p);
            p[len++] = i * 3 + 1;
        }
        parts[k] = p;
        lens[k] = len;
    }
    int64_t total = 0;
    for (int k = 0; k < t; k++) total += lens[k];
    int64_t *xs = malloc(total * sizeof *xs), at = 0;
    for (int k = 0; k < t; k++) {
        memcpy(xs + at, parts[k], lens[k] * sizeof *xs);
        at += lens[k];
        free(parts[k]);
    }
    printf("%lld\n%lld\n", (long long)total, (long long)xs[n - 1]);
    return 0;
}
C
cat >"$tmp/build.go" <<'GO'
package main

import (
	"fmt"
	"runtime"
	"sync"
)

func main() {
	const n = 10000000
	w := runtime.NumCPU()
	parts := make([][]int64, w)
	var wg sync.WaitGroup
	for k := 0; k < w; k++ {
		wg.Add(1)
		go func(k int) {
			defer wg.Done()
			var p []int64
			for i := n * k / w; i < n*(k+1)/w; i++ {
				p = append(p, int64(i*3+1))
			}
			parts[k] = p
		}(k)
	}
	wg.Wait()
	var xs []int64
	for _, p := range parts {
		xs = append(xs, p...)
	}
	fmt.Println(len(xs))
	fmt.Println(xs[n-1])
}
GO

cat >"$tmp/kept.zyl" <<'ZYL'
fn work(n int) int
    mut h := n
    for k in 0..2000
        h = (h * 31 + k) % 1000003
    h

fn main()
    xs := [work(i) par for i in 0..200000 if i % 3 != 0]
    print(xs.len())
    print(xs.sum())
ZYL
# The same work over the list a call gives, unfiltered.
sed 's/par for i in 0..200000 if i % 3 != 0/par for i in ids(200000)/' "$tmp/kept.zyl" >"$tmp/over.zyl"
printf '\nfn ids(n int) List[int]\n    [i for i in 0..n]\n' >>"$tmp/over.zyl"
cat >"$tmp/kept.go" <<'GO'
package main

import (
	"fmt"
	"runtime"
	"sync"
)

func work(n int) int {
	h := n
	for k := 0; k < 2000; k++ {
		h = (h*31 + k) % 1000003
	}
	return h
}

func main() {
	const n = 200000
	w := runtime.NumCPU()
	parts := make([][]int, w)
	var wg sync.WaitGroup
	for k := 0; k < w; k++ {
		wg.Add(1)
		go func(k int) {
			defer wg.Done()
			var p []int
			for i := n * k / w; i < n*(k+1)/w; i++ {
				if i%3 != 0 {
					p = append(p, work(i))
				}
			}
			parts[k] = p
		}(k)
	}
	wg.Wait()
	var xs []int
	for _, p := range parts {
		xs = append(xs, p...)
	}
	s := 0
	for _, x := range xs {
		s += x
	}
	fmt.Println(len(xs))
	fmt.Println(s)
}
GO

cat >"$tmp/mm.zyl" <<'ZYL'
fn main()
    n := 1024
    a := tensor.from_fn([n, n], |i| (i % 17).to_float() * 0.25)
    b := tensor.from_fn([n, n], |i| (i % 13).to_float() * 0.5)
    c := a.matmul(b)
    print(c.sum())
ZYL
cat >"$tmp/mm.c" <<'C'
#include <stdio.h>
#include <stdlib.h>
#define N 1024
int main(void) {
    double *a = malloc(sizeof(double) * N * N), *b = malloc(sizeof(double) * N * N), *c = calloc(N * N, sizeof(double));
    for (long i = 0; i < N * N; i++) {
        a[i] = (double)(i % 17) * 0.25;
        b[i] = (double)(i % 13) * 0.5;
    }
#ifdef OMP
#pragma omp parallel for
#endif
    for (long i = 0; i < N; i++)
        for (long j = 0; j < N; j++) {
            double s = 0.0;
            for (long k = 0; k < N; k++) s += a[i * N + k] * b[k * N + j];
            c[i * N + j] = s;
        }
    double t = 0.0;
    for (long i = 0; i < N * N; i++) t += c[i];
    printf("%.1f\n", t);
    return 0;
}
C
gcc -O2 -o "$tmp/mm.cbin" "$tmp/mm.c"
gcc -O2 -fopenmp -DOMP -o "$tmp/mm.ompbin" "$tmp/mm.c"
"$EXE" build "$tmp/mm.zyl" -o "$tmp/mm.bin" >/dev/null
for c in sum build; do
  gcc -O2 -fopenmp -o "$tmp/$c.cbin" "$tmp/$c.c" -lm
  "$EXE" build "$tmp/$c.zyl" -o "$tmp/$c.bin" >/dev/null
done
"$EXE" build "$tmp/auto.zyl" -o "$tmp/auto.bin" >/dev/null
ZYL_OPT_OFF=smallbuild "$EXE" build "$tmp/build.zyl" -o "$tmp/build_pool.bin" >/dev/null
"$EXE" build "$tmp/kept.zyl" -o "$tmp/kept.bin" >/dev/null
"$EXE" build "$tmp/over.zyl" -o "$tmp/over.bin" >/dev/null
have_go=0
if go version >/dev/null 2>&1; then
  have_go=1
  export GOCACHE="$tmp/gocache" GOPATH="$tmp/gopath" GO111MODULE=off
  for c in sum build kept; do go build -o "$tmp/$c.gobin" "$tmp/$c.go"; done
fi

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b <= 0) print "-"; else printf "%.2f", a / b }'; }
same() {
  if ! cmp -s "$1" "$2"; then
    echo "outputs differ: $1 $2" >&2
    exit 1
  fi
}
# best NAME CMD...: the least wall time of three runs in $best, the peak
# memory of that run in $best_kb.
best() {
  local name="$1"
  shift
  best=""
  for _ in 1 2 3; do
    measure "$name" "$@"
    if [ -z "$best" ] || awk -v a="$secs" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=$secs
      best_kb=$peak_kb
    fi
  done
}

for c in sum auto; do
  best "${c}_1" env ZYL_THREADS=1 "$tmp/$c.bin"; one=$best; ref="$out"
  best "${c}_8" env ZYL_THREADS=8 "$tmp/$c.bin"; eight=$best; same "$ref" "$out"
  best "${c}_c" env OMP_NUM_THREADS=8 "$tmp/sum.cbin"; cs=$best; same "$ref" "$out"
  line="sqrt sum ($c): ZYL_THREADS=1 ${one}s, =8 ${eight}s, speed-up $(ratio "$one" "$eight")x; OpenMP ${cs}s, zyl $(ratio "$eight" "$cs")x of OpenMP"
  if [ "$have_go" = 1 ]; then
    best "${c}_go" env GOMAXPROCS=8 "$tmp/sum.gobin"; same "$ref" "$out"
    line="$line; Go ${best}s, zyl $(ratio "$eight" "$best")x of Go"
  fi
  echo "$line"
done

best build_z env ZYL_THREADS=8 "$tmp/build.bin"; zs=$best; zk=$best_kb; ref="$out"
best build_p env ZYL_THREADS=8 "$tmp/build_pool.bin"; ps=$best; pk=$best_kb; same "$ref" "$out"
best build_c env OMP_NUM_THREADS=8 "$tmp/build.cbin"; cs=$best; same "$ref" "$out"
line="build of 10M ints: zyl ${zs}s ${zk} KB (final list 78125 KB, $(ratio "$zk" 78125)x), chunked (smallbuild off) ${ps}s ${pk} KB, OpenMP ${cs}s, zyl $(ratio "$zs" "$cs")x of OpenMP"
if [ "$have_go" = 1 ]; then
  best build_go env GOMAXPROCS=8 "$tmp/build.gobin"; same "$ref" "$out"
  line="$line; Go ${best}s, zyl $(ratio "$zs" "$best")x of Go"
fi
echo "$line"

best mm_z env ZYL_THREADS=8 "$tmp/mm.bin"; zs=$best
best mm_c "$tmp/mm.cbin"; cs=$best
best mm_omp env OMP_NUM_THREADS=8 "$tmp/mm.ompbin"; os=$best
echo "1024 x 1024 matmul: zyl ${zs}s, plain C ${cs}s ($(ratio "$zs" "$cs")x), OpenMP ${os}s ($(ratio "$zs" "$os")x); sums $(cat "$tmp/mm_z.out") and $(cat "$tmp/mm_c.out")"

best kept_1 env ZYL_THREADS=1 "$tmp/kept.bin"; one=$best; ref="$out"
best kept_8 env ZYL_THREADS=8 "$tmp/kept.bin"; eight=$best; same "$ref" "$out"
line="filtered comprehension: ZYL_THREADS=1 ${one}s, =8 ${eight}s, speed-up $(ratio "$one" "$eight")x"
if [ "$have_go" = 1 ]; then
  best kept_go env GOMAXPROCS=8 "$tmp/kept.gobin"; same "$ref" "$out"
  line="$line; Go ${best}s, zyl $(ratio "$eight" "$best")x of Go"
fi
echo "$line"
best over_1 env ZYL_THREADS=1 "$tmp/over.bin"; one=$best; ref="$out"
best over_8 env ZYL_THREADS=8 "$tmp/over.bin"; eight=$best; same "$ref" "$out"
echo "comprehension over a call's list: ZYL_THREADS=1 ${one}s, =8 ${eight}s, speed-up $(ratio "$one" "$eight")x"
