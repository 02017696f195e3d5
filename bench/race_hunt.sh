#!/usr/bin/env bash
# Runs each program of bench/race/ (or those named) COPIES loops at once,
# ROUNDS runs a loop, at THREADS pool threads, so threads outnumber the
# cores many times over. Every program checks each result it makes against
# a recomputation and prints one verdict line starting with "ok"; a run
# that prints anything else or ends on a signal counts as bad. EXTRA (an
# env line such as "ZYL_OPT_OFF=fibers") is added to every run, so a control
# column is a second call with other words.
# A PROG that is an executable (not .zyl) runs as it is: a build of another
# tree's runtime beside this one's.
# Usage: bench/race_hunt.sh [-c COPIES] [-r ROUNDS] [-t THREADS] [-e 'VAR=V ...'] [PROG...]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${ZYL_EXE:-$ROOT/.native/zyl}"
COPIES=10 ROUNDS=10 THREADS=15 EXTRA=""
while getopts c:r:t:e: o; do
  case $o in
    c) COPIES=$OPTARG ;; r) ROUNDS=$OPTARG ;; t) THREADS=$OPTARG ;; e) EXTRA=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export ZYL_CACHE_DIR="$tmp/cache"
progs=("$@")
[ ${#progs[@]} -gt 0 ] || progs=("$ROOT"/bench/race/*.zyl)
for p in "${progs[@]}"; do
  [ -f "$p" ] || p="$ROOT/bench/race/$p.zyl"
  name="$(basename "$p" .zyl)"
  if [ "${p%.zyl}" = "$p" ]; then
    cp "$p" "$tmp/$name"
  else
    # shellcheck disable=SC2086
    env $EXTRA "$EXE" build "$p" -o "$tmp/$name" >"$tmp/$name.build" 2>&1 || { echo "$name: build failed"; cat "$tmp/$name.build"; continue; }
  fi
  for c in $(seq 1 "$COPIES"); do
    (
      for r in $(seq 1 "$ROUNDS"); do
        # shellcheck disable=SC2086
        if out="$(env ZYL_THREADS="$THREADS" $EXTRA timeout 120 "$tmp/$name" 2>&1)" && [ "${out#ok}" != "$out" ]; then
          echo ok
        else
          echo "bad: $(printf '%s' "$out" | tr -c '[:print:]\n' '?' | tail -n 2 | tr '\n' '|')"
        fi
      done >"$tmp/$name.$c.log"
    ) &
  done
  wait
  runs=$(cat "$tmp/$name".*.log | wc -l)
  bad=$(cat "$tmp/$name".*.log | grep -c '^bad' || true)
  printf '%-16s %5d runs  %4d bad  t=%s c=%s %s\n' "$name" "$runs" "$bad" "$THREADS" "$COPIES" "$EXTRA"
  cat "$tmp/$name".*.log | grep '^bad' | cut -c1-200 | sort | uniq -c | sort -rn | head -n 4
done
