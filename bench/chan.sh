#!/usr/bin/env bash
# Tasks joined by channels beside Go: bench/pool.sh's two pipelines (a
# producer and eight stages, each stage a task between two channels, the
# main task summing the last), with Go twins that print the same bytes.
# - pipe: 100k values through channels of capacity 1, no work per value:
#   the cost of a hand-off.
# - pipework: 50k values through channels of 16, each stage working on
#   every value (2000 steps of a generator).
# Columns: zyl with the default pool and with ZYL_THREADS=1, each also
# built with ZYL_OPT_OFF=mainfiber (the main task's waits sleep instead of
# running tasks on the main thread), with ZYL_OPT_OFF=fibers (a thread
# per waiting task), with ZYL_OPT_OFF=handoff (a woken task goes through
# the pool's queue instead of on next on its waker's thread) and with
# ZYL_OPT_OFF=fiberswitch,fibernode (a parking task goes back to its
# thread's loop instead of straight into the task it woke, and allocates
# a waiter node at every channel wait) and with ZYL_OPT_OFF=wakelate (a
# hand-off between the pool's tasks wakes an idle worker when none looks
# for work, and a task's channel wait spins before it parks) and with
# ZYL_OPT_OFF=localrun (a task displaced from its waker's next word goes
# to the pool's queue, and one the main task wakes goes there too, instead
# of staying on the thread); Go with a
# buffer of the same capacity and unbuffered, each with the default
# GOMAXPROCS and with GOMAXPROCS=1. Per column the median of ROUNDS rounds
# (interleaved, so that a change of the machine's load falls on all) of wall
# time, CPU time and the most threads seen; then the ratios zyl / Go, pool
# against Go's default and one thread against GOMAXPROCS=1 (buffered).
# With STRACE=1 the system calls a hand-off costs: futex calls (strace -f
# -c) of a 10k-value pipe with the pool and with ZYL_THREADS=1, divided by
# its 90k hand-offs.
# Usage: bench/chan.sh [ZYL_EXE] [ROUNDS]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
ROUNDS="${2:-5}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export ZYL_CACHE_DIR="$tmp/cache" GOCACHE="$tmp/gocache" GOFLAGS=-mod=mod

# The zyl pipelines are bench/pool.sh's, taken from its text.
eval "$(sed -n '/^pipeline() {$/,/^}$/p' "$ROOT/bench/pool.sh")"
declare -F pipeline >/dev/null || { echo "chan.sh: bench/pool.sh's pipeline not found"; exit 1; }

# The Go twin: capacity, steps of work per value, values.
gopipe() {
  cat <<GO
package main

import "fmt"

func work(v int) int {
	x := v
	for i := 0; i < $2; i++ {
		x = (x*1103515245 + 12345) % 2147483648
	}
	return x
}

func stage(in <-chan int, out chan<- int, done chan<- int) {
	n := 0
	for v := range in {
		out <- work(v)
		n++
	}
	close(out)
	done <- n
}

func produce(c chan<- int, n int, done chan<- int) {
	for i := 0; i < n; i++ {
		c <- i
	}
	close(c)
	done <- n
}

func main() {
	done := make(chan int, 9)
	first := make(chan int, $1)
	go produce(first, $3, done)
	chans := []chan int{first}
	for k := 0; k < 8; k++ {
		nxt := make(chan int, $1)
		go stage(chans[k], nxt, done)
		chans = append(chans, nxt)
	}
	sum := 0
	for v := range chans[8] {
		sum += v
	}
	rs := 0
	for k := 0; k < 9; k++ {
		<-done
		rs++
	}
	fmt.Println(sum + rs)
}
GO
}

gcc -O2 -o "$tmp/runstat" "$ROOT/bench/runstat.c"
# name|capacity|work|values
progs=("pipe|1|0|100000" "pipework|16|2000|50000")
have_go=1
command -v go >/dev/null || have_go=0
for p in "${progs[@]}"; do
  IFS='|' read -r n cap work vals <<<"$p"
  pipeline "$cap" "$work" "$vals" >"$tmp/$n.zyl"
  "$EXE" build "$tmp/$n.zyl" -o "$tmp/zyl.$n" >/dev/null
  ZYL_OPT_OFF=mainfiber "$EXE" build "$tmp/$n.zyl" -o "$tmp/zylm.$n" >/dev/null
  ZYL_OPT_OFF=fibers "$EXE" build "$tmp/$n.zyl" -o "$tmp/zylt.$n" >/dev/null
  ZYL_OPT_OFF=handoff "$EXE" build "$tmp/$n.zyl" -o "$tmp/zylh.$n" >/dev/null
  ZYL_OPT_OFF=fiberswitch,fibernode "$EXE" build "$tmp/$n.zyl" -o "$tmp/zyls.$n" >/dev/null
  ZYL_OPT_OFF=wakelate "$EXE" build "$tmp/$n.zyl" -o "$tmp/zylw.$n" >/dev/null
  ZYL_OPT_OFF=localrun "$EXE" build "$tmp/$n.zyl" -o "$tmp/zyll.$n" >/dev/null
  if [ $have_go = 1 ]; then
    for g in buf unbuf; do
      c="$cap"
      [ $g = unbuf ] && c=0
      mkdir -p "$tmp/go.$g.$n"
      gopipe "$c" "$work" "$vals" >"$tmp/go.$g.$n/main.go"
      (cd "$tmp/go.$g.$n" && go build -o "$tmp/go_$g.$n" main.go)
    done
  fi
done

# mode: what runs, and the setting it runs under.
modes=(zyl_pool zyl_one zyl_mpool zyl_mone zyl_tpool zyl_tone zyl_hpool zyl_hone zyl_spool zyl_sone zyl_wpool zyl_wone zyl_lpool zyl_lone)
[ $have_go = 1 ] && modes+=(go_buf go_buf1 go_unbuf go_unbuf1)
run_mode() {
  case "$1" in
    zyl_pool) env -u ZYL_THREADS "$tmp/runstat" "$tmp/t" "$tmp/zyl.$2" ;;
    zyl_one) ZYL_THREADS=1 "$tmp/runstat" "$tmp/t" "$tmp/zyl.$2" ;;
    zyl_mpool) env -u ZYL_THREADS "$tmp/runstat" "$tmp/t" "$tmp/zylm.$2" ;;
    zyl_mone) ZYL_THREADS=1 "$tmp/runstat" "$tmp/t" "$tmp/zylm.$2" ;;
    zyl_tpool) env -u ZYL_THREADS "$tmp/runstat" "$tmp/t" "$tmp/zylt.$2" ;;
    zyl_tone) ZYL_THREADS=1 "$tmp/runstat" "$tmp/t" "$tmp/zylt.$2" ;;
    zyl_hpool) env -u ZYL_THREADS "$tmp/runstat" "$tmp/t" "$tmp/zylh.$2" ;;
    zyl_hone) ZYL_THREADS=1 "$tmp/runstat" "$tmp/t" "$tmp/zylh.$2" ;;
    zyl_spool) env -u ZYL_THREADS "$tmp/runstat" "$tmp/t" "$tmp/zyls.$2" ;;
    zyl_sone) ZYL_THREADS=1 "$tmp/runstat" "$tmp/t" "$tmp/zyls.$2" ;;
    zyl_wpool) env -u ZYL_THREADS "$tmp/runstat" "$tmp/t" "$tmp/zylw.$2" ;;
    zyl_wone) ZYL_THREADS=1 "$tmp/runstat" "$tmp/t" "$tmp/zylw.$2" ;;
    zyl_lpool) env -u ZYL_THREADS "$tmp/runstat" "$tmp/t" "$tmp/zyll.$2" ;;
    zyl_lone) ZYL_THREADS=1 "$tmp/runstat" "$tmp/t" "$tmp/zyll.$2" ;;
    go_buf | go_unbuf) env -u GOMAXPROCS "$tmp/runstat" "$tmp/t" "$tmp/${1/go_/go_}.$2" ;;
    go_buf1 | go_unbuf1) GOMAXPROCS=1 "$tmp/runstat" "$tmp/t" "$tmp/${1%1}.$2" ;;
  esac
}

echo "$(nproc) cores; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
: >"$tmp/runs"
for r in $(seq "$ROUNDS"); do
  for p in "${progs[@]}"; do
    n="${p%%|*}"
    order=("${modes[@]}")
    [ $((r % 2)) = 0 ] && order=($(printf '%s\n' "${modes[@]}" | tac))
    for m in "${order[@]}"; do
      run_mode "$m" "$n" >"$tmp/$n.$m.out"
      echo "$n $m $(cat "$tmp/t")" >>"$tmp/runs"
      cmp -s "$tmp/$n.$m.out" "$tmp/$n.zyl_pool.out" 2>/dev/null || [ ! -e "$tmp/$n.zyl_pool.out" ] ||
        echo "$n: $m prints other bytes than zyl_pool"
    done
  done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
col() { awk -v n="$1" -v m="$2" -v c="$3" '$1 == n && $2 == m { print $c }' "$tmp/runs" | median; }
printf '%-9s %-10s %8s %8s %7s\n' program mode wall_s cpu_s threads
for p in "${progs[@]}"; do
  n="${p%%|*}"
  for m in "${modes[@]}"; do
    printf '%-9s %-10s %8.3f %8.3f %7d\n' "$n" "$m" "$(col "$n" "$m" 3)" "$(col "$n" "$m" 4)" "$(col "$n" "$m" 6)"
  done
done
if [ $have_go = 1 ]; then
  echo "zyl / Go wall time: pool / Go default (buffered, unbuffered); one thread / GOMAXPROCS=1 (buffered, unbuffered)"
  for p in "${progs[@]}"; do
    n="${p%%|*}"
    awk -v n="$n" -v zp="$(col "$n" zyl_pool 3)" -v zo="$(col "$n" zyl_one 3)" -v gb="$(col "$n" go_buf 3)" \
        -v gu="$(col "$n" go_unbuf 3)" -v gb1="$(col "$n" go_buf1 3)" -v gu1="$(col "$n" go_unbuf1 3)" 'BEGIN {
      printf "%-9s pool %6.1fx %6.1fx   one %6.1fx %6.1fx\n", n, zp / gb, zp / gu, zo / gb1, zo / gu1 }'
  done
else
  echo "go: not installed"
fi

if [ "${STRACE:-0}" = 1 ] && command -v strace >/dev/null; then
  pipeline 1 0 10000 >"$tmp/small.zyl"
  "$EXE" build "$tmp/small.zyl" -o "$tmp/small" >/dev/null
  for t in "" 1; do
    ZYL_THREADS=$t strace -f -c -o "$tmp/st" "$tmp/small" >/dev/null
    calls="$(awk '$NF == "futex" { print $4 }' "$tmp/st")"
    awk -v t="${t:-pool}" -v c="${calls:-0}" 'BEGIN { printf "futex calls per hand-off, ZYL_THREADS=%s: %.2f\n", t, c / 90000 }'
  done
fi
