#!/usr/bin/env bash
# The cache-hit road and a fresh small build, for one compiler or two side
# by side (before and after a change): a cache-hit `zyl run` of hello
# against the executable alone, through the compiler and through a
# launcher, the system calls each makes (with strace), and a fresh build of
# a new hello with the cache warm. Every figure is the best of ROUNDS.
# Aims: a hit at most 2 ms over the executable alone; a fresh hello within
# 0.25 s.
# Usage: bench/hit_path.sh [ROUNDS] EXE[:ROOT] [EXE[:ROOT]]
#   ROOT (the checkout of that compiler, for its launcher and toolchain)
#   defaults to the folder above the compiler's .native/.
set -eu
if [ -z "${EPOCHREALTIME:-}" ]; then echo "hit_path.sh needs bash 5 (EPOCHREALTIME)" >&2; exit 2; fi
ROUNDS=20
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then ROUNDS="$1"; shift; fi
[ $# -ge 1 ] || { echo "usage: bench/hit_path.sh [ROUNDS] EXE[:ROOT] [EXE[:ROOT]]" >&2; exit 2; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

best() {
  local b="" t0 t1 k us
  for ((k = 0; k < ROUNDS; k++)); do
    t0=${EPOCHREALTIME/[.,]/}
    "$@" >/dev/null
    t1=${EPOCHREALTIME/[.,]/}
    us=$((10#$t1 - 10#$t0))
    if [ -z "$b" ] || [ "$us" -lt "$b" ]; then b=$us; fi
  done
  echo "$b"
}
# The system calls of a command and its children, by strace's count.
calls() {
  command -v strace >/dev/null || { echo "-"; return; }
  strace -f -c -o "$tmp/strace" "$@" >/dev/null 2>&1 || true
  awk '$NF == "total" { print $(NF-2) }' "$tmp/strace"
}

printf 'fn main()\n    print("hello")\n' >"$tmp/hello.zyl"
printf '%-34s' "compiler"
for pair in "$@"; do printf '%14s' "$(basename "$(dirname "$(dirname "${pair%%:*}")")")"; done
echo
rows=(alone hit hit_calls launched launched_calls fresh)
declare -A v
i=0
for pair in "$@"; do
  exe="${pair%%:*}"
  root="${pair#*:}"
  [ "$root" != "$pair" ] || root="$(cd "$(dirname "$exe")/.." && pwd)"
  export ZYL_ROOT="$root" ZYL_CACHE_DIR="$tmp/cache-$i"
  "$exe" build "$tmp/hello.zyl" -o "$tmp/hello-$i" >/dev/null
  "$exe" run "$tmp/hello.zyl" >/dev/null
  v[alone,$i]=$(best "$tmp/hello-$i")
  v[hit,$i]=$(best "$exe" run "$tmp/hello.zyl")
  v[hit_calls,$i]=$(calls "$exe" run "$tmp/hello.zyl")
  if [ -x "$root/zyl" ] && [ "$exe" -ef "$root/.native/zyl" ]; then
    "$root/zyl" run "$tmp/hello.zyl" >/dev/null
    v[launched,$i]=$(best "$root/zyl" run "$tmp/hello.zyl")
    v[launched_calls,$i]=$(calls "$root/zyl" run "$tmp/hello.zyl")
  else
    v[launched,$i]="-" v[launched_calls,$i]="-"
  fi
  round=0
  fresh() {
    round=$((round + 1))
    printf 'fn main()\n    print("hello %s")\n' "$round" >"$tmp/new-$i.zyl"
    "$exe" build "$tmp/new-$i.zyl" -o "$tmp/new-$i"
  }
  v[fresh,$i]=$(ROUNDS=$(( ROUNDS < 5 ? ROUNDS : 5 )) best fresh)
  i=$((i + 1))
done
label() {
  case "$1" in
    alone) echo "hello alone (us)" ;;
    hit) echo "cache-hit zyl run (us)" ;;
    hit_calls) echo "  its system calls" ;;
    launched) echo "the same through ./zyl (us)" ;;
    launched_calls) echo "  its system calls" ;;
    fresh) echo "fresh build of hello (us)" ;;
  esac
}
for r in "${rows[@]}"; do
  printf '%-34s' "$(label "$r")"
  for ((k = 0; k < i; k++)); do printf '%14s' "${v[$r,$k]}"; done
  echo
done
