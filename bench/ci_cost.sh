#!/usr/bin/env bash
# What each phase of .ci/run costs: the wall time and the CPU seconds (user
# + system, of every process the phase ran) of the cold build of the
# compiler and its tests, the main selftest, the AArch64 and the Windows
# case runs, the stress round and the fuzz round, each taken alone, and the
# least each takes on two cores (half its CPU seconds), which is the budget
# of CI's small machine. The build is bench/build_time.sh's, with the
# compiler cache off as on a fresh machine; its figure is the compilers'
# and linkers' own CPU. The wine server outlives the runs it serves, so its
# CPU is read from /proc while the Windows phase runs and added to it.
# A short suite runs first, so that building the compiler and the tests
# stays out of the other phases' figures.
# For a small machine's figures pin it to two cores:
#   taskset -c 0,1 bench/ci_cost.sh
# Usage: bench/ci_cost.sh [PHASE...]  (build main a64 win stress fuzz; default all)
set -u
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT" || exit 2
[ $# -gt 0 ] || set -- build main a64 win stress fuzz
./zyl selftest tokens >/dev/null 2>&1 || { echo "ci_cost: the warm-up suite failed" >&2; exit 2; }
log="$(mktemp)"
# As on CI, the stress round takes the main run's case caches (run alone,
# it builds its programs first).
cache="$(mktemp -d)"
trap 'rm -rf "$log" "$cache"' EXIT
total=0
# The folders .ci/run's Windows phase runs: the first word of each line of
# its list win=( ... ).
read -r -a win_folders < <(sed -n '/^win=($/,/^)$/p' .ci/run | sed '1d;$d; s/#.*//' | tr '\n' ' ')
# wine_cpu DIR: CPU seconds of the wine servers whose prefix lies below DIR,
# sampled every second until DIR/done appears (a server's last second or so
# is lost).
wine_cpu() {
  local dir="$1" p tck
  tck="$(getconf CLK_TCK)"
  declare -A seen=()
  while [ ! -e "$dir/done" ]; do
    for p in $(pgrep -x wineserver64; pgrep -x wineserver); do
      { tr '\0' '\n' <"/proc/$p/environ"; } 2>/dev/null | grep -q "^WINEPREFIX=$dir/" || continue
      seen[$p]="$(awk '{ print $14 + $15 }' "/proc/$p/stat" 2>/dev/null || echo "${seen[$p]:-0}")"
    done
    sleep 1
  done
  local t=0
  for p in "${!seen[@]}"; do t=$((t + ${seen[$p]})); done
  awk -v t="$t" -v k="$tck" 'BEGIN { printf "%.1f", t / k }' >"$dir/cpu"
}
for phase in "$@"; do
  extra=0
  if [ "$phase" = build ]; then
    # Configure and link steps aside, the compile and link CPU of a cold build.
    out="$(ZYL_CMAKE_FLAGS="-DZYL_WERROR=ON ${ZYL_CMAKE_FLAGS:-}" bench/build_time.sh "" "${ZYL_JOBS:-$(nproc)}" 5 2>&1)" ||
      { echo "$out" >&2; echo "ci_cost: the build failed" >&2; exit 2; }
    cpu="$(sed -n 's/^cpu: [0-9]* steps, \([0-9.]*\) CPU s.*/\1/p' <<<"$out")"
    printf '%-7s %8s        %8.1f CPU-s (%s)\n' build "" "$cpu" "$(sed -n 's/^  \(compiler: \)/\1/p' <<<"$out")"
    total="$(awk -v t="$total" -v c="$cpu" 'BEGIN { printf "%.1f", t + c }')"
    continue
  fi
  case "$phase" in
    main) cmd=(env ZYL_CASE_CACHE="$cache" ./zyl selftest) ;;
    a64) cmd=(env ZYL_CASE_TARGET=aarch64-linux ./zyl selftest run) ;;
    win) cmd=(env TMPDIR="$cache/win" ZYL_JOBS="${ZYL_JOBS:-$(($(nproc) * 4))}" ZYL_CASE_TARGET=x86_64-windows
      ./zyl selftest "${win_folders[@]}") ;;
    # As .ci/run has them: the stress round's hang limit, the fuzz round's
    # fixed count of mutants (a round cut by its time tries fewer on a
    # slower machine, and costs it less).
    stress) cmd=(env ZYL_CASE_CACHE="$cache" tests/stress.sh -n 7 -t 300 -j "$(($(nproc) * 4))" -s 31689,39608,47527) ;;
    fuzz) cmd=(env ZYL_FUZZ_MUTANTS=100 ./zyl selftest --fuzz 60 1) ;;
    *) echo "ci_cost: unknown phase $phase (main a64 win stress fuzz)" >&2; exit 2 ;;
  esac
  st=0 sampler=
  if [ "$phase" = win ]; then
    mkdir -p "$cache/win"
    wine_cpu "$cache/win" &
    sampler=$!
  fi
  /usr/bin/time -o "$log" -f "%e %U %S" "${cmd[@]}" >"$cache/$phase.out" 2>&1 || st=$?
  if [ -n "$sampler" ]; then
    : >"$cache/win/done"
    wait "$sampler"
    extra="$(cat "$cache/win/cpu")"
  fi
  # A failed command's status comes first, on a line of its own.
  read -r wall user sys < <(tail -n 1 "$log")
  cpu="$(awk -v u="$user" -v s="$sys" -v x="$extra" 'BEGIN { printf "%.1f", u + s + x }')"
  total="$(awk -v t="$total" -v c="$cpu" 'BEGIN { printf "%.1f", t + c }')"
  printf '%-7s %8.1f s wall %8.1f CPU-s (%s user, %s system%s)%s\n' "$phase" "$wall" "$cpu" "$user" "$sys" \
    "$([ "$extra" = 0 ] || echo ", $extra wine server")" "$([ "$st" = 0 ] || echo "  status $st")"
  # What failed, so that a failed phase's figure can be weighed.
  [ "$st" = 0 ] || grep -E '^(--- |stress: |cases: [0-9]+ passed)' "$cache/$phase.out" | head -n 20
done
echo "all     $total CPU-s; on two cores at least $(awk -v t="$total" 'BEGIN { printf "%.0f", t / 2 }') s"
