#!/usr/bin/env bash
# What each test phase of .ci/run costs: the wall time and the CPU seconds
# (user + system, of every process the phase ran) of the main selftest, the
# AArch64 and the Windows case runs, the stress round and the fuzz round,
# each taken alone by /usr/bin/time. The compiler's cold build is
# bench/build_time.sh's figure. A short suite runs first, so that building
# the compiler and the tests stays out of the phases' figures.
# For a small machine's figures pin it to two cores:
#   taskset -c 0,1 bench/ci_cost.sh
# Usage: bench/ci_cost.sh [PHASE...]  (main a64 win stress fuzz; default all)
set -u
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT" || exit 2
[ $# -gt 0 ] || set -- main a64 win stress fuzz
./zyl selftest tokens >/dev/null 2>&1 || { echo "ci_cost: the warm-up suite failed" >&2; exit 2; }
log="$(mktemp)"
# As on CI, the stress round takes the main run's case caches (run alone,
# it builds its programs first).
cache="$(mktemp -d)"
trap 'rm -rf "$log" "$cache"' EXIT
total=0
# The folders .ci/run's Windows phase runs, from its command there.
read -r -a win_folders < <(sed -n '/^ZYL_CASE_TARGET=x86_64-windows/,/[^\\]$/p' .ci/run | tr '\\\n' '  ' | sed 's/.*selftest //')
for phase in "$@"; do
  case "$phase" in
    main) cmd=(env ZYL_CASE_CACHE="$cache" ./zyl selftest) ;;
    a64) cmd=(env ZYL_CASE_TARGET=aarch64-linux ./zyl selftest run) ;;
    win) cmd=(env ZYL_CASE_TARGET=x86_64-windows ./zyl selftest "${win_folders[@]}") ;;
    stress) cmd=(env ZYL_CASE_CACHE="$cache" tests/stress.sh -n 7 -t 60 -j "$(($(nproc) * 2))" -s 31689,39608,47527) ;;
    fuzz) cmd=(./zyl selftest --fuzz 60 1) ;;
    *) echo "ci_cost: unknown phase $phase (main a64 win stress fuzz)" >&2; exit 2 ;;
  esac
  st=0
  /usr/bin/time -o "$log" -f "%e %U %S" "${cmd[@]}" >/dev/null 2>&1 || st=$?
  read -r wall user sys <"$log"
  cpu="$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.1f", u + s }')"
  total="$(awk -v t="$total" -v c="$cpu" 'BEGIN { printf "%.1f", t + c }')"
  printf '%-7s %8.1f s wall %8.1f CPU-s (%s user, %s system)%s\n' "$phase" "$wall" "$cpu" "$user" "$sys" \
    "$([ "$st" = 0 ] || echo "  status $st")"
done
echo "all     $total CPU-s"
