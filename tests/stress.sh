#!/usr/bin/env bash
# Concurrency stress: every run case that starts tasks, uses channels,
# `par for`, generators or C calls from tasks, built once and run again and
# again under different pool sizes and random schedules, against the case's
# expected output, error text and status.
#
# Usage: tests/stress.sh [-n RUNS] [-t SECONDS] [-j JOBS] [-s SEEDS] [-e SETTING] [CASE...]
#   -n RUNS     runs per case (default 9, one per setting). Run k takes the
#               setting k mod 9: ZYL_THREADS 1, 2, 8, 64, then five runs of
#               ZYL_SCHEDULE=random:SEED, each with the next seed of SEEDS.
#   -s SEEDS    the random schedules' seeds, comma-separated, taken in turn
#               and again from the first when used up (default
#               31689,39608,47527,55446,63365, the list CI runs); "fresh"
#               takes a new one for each run, so a long round tries many
#               schedules. A failed run prints its seed.
#   -e SETTING  every run under this one setting (VAR=VALUE words), such as
#               ZYL_SCHEDULE=random:SEED that a failed run printed.
#   -t SECONDS  the time of its own a run may take (default 30; the clock's
#               less its waits for a processor, three times it of the clock
#               at most), times ZYL_TIME_SCALE
#               (default 1) for a slow machine; a run still going then is a
#               hang: every thread's stack is printed (gdb, when present),
#               then the last lines it wrote, and it fails the round.
#   -j JOBS     cases at a time (default ZYL_JOBS, else 2).
#   CASE        run/FOLDER/NAME (relative to tests/cases, or a path from /)
#               to run only those.
# tests/stress.skip lists cases left out, wholly or of the random schedules
# only, each for the reason given there. A case whose .env chooses a schedule (ZYL_SCHEDULE,
# ZYL_DETERMINISTIC) keeps it and varies only the pool size; one whose .env
# sets ZYL_THREADS keeps that size and varies only the schedule.
# ZYL_CASE_CACHE=DIR: the case runner's build caches, kept there by a run of
# the cases with the same setting (CI's), so each program is built already.
# ZYL_STRESS_TIMES=1: a line per case with its build's and its runs' seconds.
# Needs ZYL_EXE (default .native/zyl of this checkout).
set -u
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CASES="$ROOT/tests/cases"
. "$ROOT/tests/wait_jobs.sh"
. "$ROOT/tests/hang.sh"
. "$ROOT/tests/clean_env.sh"
clean_env
EXE="${ZYL_EXE:-$ROOT/.native/zyl}"
EXE="$(cd "$(dirname "$EXE")" && pwd)/$(basename "$EXE")"
RUNS=9 LIMIT=30 JOBS="${ZYL_JOBS:-2}" SEEDS=31689,39608,47527,55446,63365 ONLY=""
while getopts n:t:j:s:e: o; do
  case "$o" in
    n) RUNS="$OPTARG" ;;
    t) LIMIT="$OPTARG" ;;
    j) JOBS="$OPTARG" ;;
    s) SEEDS="$OPTARG" ;;
    e) ONLY="$OPTARG" ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if ! [[ "$SEEDS" =~ ^(fresh|[0-9]+(,[0-9]+)*)$ ]]; then
  echo "stress: -s takes seeds as whole numbers, comma-separated, or \"fresh\"" >&2
  exit 2
fi
IFS=, read -r -a seed_list <<<"$SEEDS"
LIMIT=$((LIMIT * ${ZYL_TIME_SCALE:-1}))

# What marks a program as concurrent.
PATTERN='\bspawn\b|\bpar for\b|TaskGroup|Channel|\bselect\b|\byield\b|Seq\[|Mutex|Atomic|os\.signals'

# skip_settings CASE: what tests/stress.skip leaves out of the case: "all"
# or "random" (the random schedules), nothing when it isn't listed.
skip_settings() { awk -v c="$1" '$1 == c { print $2 }' "$ROOT/tests/stress.skip"; }
skipped() { [ "$(skip_settings "$1")" = all ]; }

# The cases: NAME.zyl in a folder of the run area whose _cmd is `run {}`,
# with no file list or sink of their own (those need the case runner).
list_cases() {
  local f dir name
  if [ $# -gt 0 ]; then
    for f in "$@"; do
      case "$f" in
        /*) echo "${f%.zyl}.zyl" ;;
        *) echo "$CASES/${f%.zyl}.zyl" ;;
      esac
    done
    return
  fi
  grep -rlE --include='*.zyl' "$PATTERN" "$CASES/run" | LC_ALL=C sort | while read -r f; do
    dir="$(dirname "$f")" name="$(basename "$f" .zyl)"
    [ "$(cat "$dir/_cmd" 2>/dev/null)" = "run {}" ] || continue
    [ -f "$dir/$name.files" ] || [ -f "$dir/$name.sink" ] || [ -f "$dir/$name.cmd" ] && continue
    skipped "${f#"$CASES/"}" && continue
    echo "$f"
  done
}

# run_one DIR NAME BIN S SETTING: one run of the built case under SETTING
# (VAR=VALUE words); prints what went wrong and fails, or passes silently.
run_one() {
  local dir="$1" name="$2" bin="$3" s="$4" setting="$5"
  local input=/dev/null
  [ -f "$dir/$name.in" ] && input="$dir/$name.in"
  local reader=""
  [ -f "$dir/$name.pipe" ] && reader="$(cat "$dir/$name.pipe")"
  # Each run meets a TMPDIR and a HOME as the case runner gives it, empty:
  # a file an earlier run left there (a record appended to) is no fault.
  rm -rf "$s/tmp" "$s/home" && mkdir -p "$s/tmp" "$s/home"
  (
    cd "$dir" || exit 1
    # shellcheck disable=SC2086
    [ -z "$setting" ] || export $setting
    if [ -n "$reader" ]; then
      { "${ENVS[@]}" "$bin" <"$input" 2>"$s/err" | sh -c "$reader" >"$s/out"; } 2>/dev/null
      exit "${PIPESTATUS[0]}"
    fi
    # The shell's note of a death by a signal stays out: the status tells it.
    { "${ENVS[@]}" "$bin" <"$input" >"$s/out" 2>"$s/err"; } 2>/dev/null
  ) &
  local pid=$! status hung=""
  if hangs "$pid" "$LIMIT"; then
    hung=1
    echo "--- ${dir#"$CASES/"}/$name ($setting): still running after ${HANG_HOW:-${LIMIT} s of its own}"
    stacks "$pid" "$bin"
    stop_below "$pid"
  fi
  wait "$pid"
  status=$?
  if [ -n "$hung" ]; then
    last_lines "$s"
    return 1
  fi
  local ok=0 part want
  # Under `zyl run` the build's warnings come before the program's errors.
  [ -f "$s/err" ] || : >"$s/err"
  cat "$s/build.err" "$s/err" >"$s/err.all" && mv "$s/err.all" "$s/err"
  for part in out err; do
    [ -f "$s/$part" ] || : >"$s/$part"
    grep -qF "$TMPDIR" "$s/$part" && TMP="$TMPDIR" perl -pi -e 's/\Q$ENV{TMP}\E/\/tmp/g' "$s/$part"
    if [ -f "$dir/$name.$part" ]; then want="$dir/$name.$part"; else want=/dev/null; fi
    if ! cmp -s "$want" "$s/$part"; then
      ok=1
      echo "--- ${dir#"$CASES/"}/$name ($setting): std$part differs"
      diff "$want" "$s/$part" | head -n 10
    fi
  done
  want=0
  [ -f "$dir/$name.status" ] && want="$(cat "$dir/$name.status")"
  if [ "$status" != "$want" ]; then
    ok=1
    echo "--- ${dir#"$CASES/"}/$name ($setting): status $status, expected $want"
  fi
  return "$ok"
}

# stress_case FILE LOG: builds the case once, then runs it RUNS times.
stress_case() {
  local f="$1" log="$2" dir name s
  dir="$(dirname "$f")" name="$(basename "$f" .zyl)"
  s="$(mktemp -d "$tmp/case.XXXXXX")"
  mkdir -p "$s/tmp" "$s/home"
  # The case runner's cache of the case when ZYL_CASE_CACHE names where it
  # kept them: the program is then built already.
  local cache="${dir#"$CASES/"}/$name"
  cache="${ZYL_CASE_CACHE:+$ZYL_CASE_CACHE/${cache//\//_}}"
  export TMPDIR="$s/tmp" HOME="$s/home" ZYL_CACHE_DIR="${cache:-$s/cache}" ZYL_ROOT="$ROOT"
  unset ZYL_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_CONFIG_HOME LOCALAPPDATA
  # The case's own environment, as the case runner reads it.
  local unset=() sets=() line own_schedule="" own_threads=""
  if [ -f "$dir/$name.env" ]; then
    while IFS= read -r line || [ -n "$line" ]; do
      [ -z "$line" ] && continue
      line="${line//@TMP@/$TMPDIR}"
      case "$line" in
        -*) unset+=(-u "${line#-}") ;;
        ZYL_SCHEDULE=* | ZYL_DETERMINISTIC=*) own_schedule=1 sets+=("$line") ;;
        ZYL_THREADS=*) own_threads=1 sets+=("$line") ;;
        *) sets+=("${line//@ROOT@/$ROOT}") ;;
      esac
    done <"$dir/$name.env"
  fi
  ENVS=(env "${unset[@]}" "${sets[@]}")
  {
    local started=$SECONDS
    if ! (cd "$dir" && "${ENVS[@]}" "$EXE" build "$name.zyl" -o "$s/prog" >"$s/build" 2>"$s/build.err" </dev/null); then
      # A case of a program the build refuses has nothing to run. Its
      # error text shows TMPDIR as /tmp, as the case runner writes it.
      grep -qF "$TMPDIR" "$s/build.err" && TMP="$TMPDIR" perl -pi -e 's/\Q$ENV{TMP}\E/\/tmp/g' "$s/build.err"
      if [ -f "$dir/$name.status" ] && [ -f "$dir/$name.err" ] && cmp -s "$dir/$name.err" "$s/build.err"; then
        echo pass >"$log.done"
      else
        echo "--- ${f#"$CASES/"}: the build failed"
        head -n 20 "$s/build.err"
        echo fail >"$log.done"
      fi
      return
    fi
    local k setting fails=0 threads=(1 2 8 64) no_random="" built=$SECONDS random=0 seed
    case " $(skip_settings "${f#"$CASES/"}") " in *" random "*) no_random=1 ;; esac
    for ((k = 0; k < RUNS; k++)); do
      if [ -n "$ONLY" ]; then
        setting="$ONLY"
      elif [ $((k % 9)) -lt 4 ] && [ -n "$own_threads" ]; then
        # A case whose output follows its own pool size keeps that size.
        [ $((k % 9)) = 0 ] || continue
        setting=""
      elif [ $((k % 9)) -lt 4 ]; then
        setting="ZYL_THREADS=${threads[k % 9]}"
      elif [ -n "$own_schedule" ] || [ -n "$no_random" ]; then
        continue
      else
        if [ "$SEEDS" = fresh ]; then
          seed=$((${SRANDOM:-$((RANDOM << 15 | RANDOM))} % 2147483647 + 1))
        else
          seed="${seed_list[random % ${#seed_list[@]}]}"
        fi
        random=$((random + 1))
        setting="ZYL_SCHEDULE=random:$seed"
      fi
      if ! run_one "$dir" "$name" "$s/prog" "$s" "$setting"; then
        fails=$((fails + 1))
        echo "    again: tests/stress.sh -n 3 -e '$setting' ${f#"$CASES/"}"
      fi
    done
    [ -n "${ZYL_STRESS_TIMES:-}" ] && echo "time ${f#"$CASES/"}: build $((built - started))s, runs $((SECONDS - built))s"
    if [ "$fails" = 0 ]; then echo pass >"$log.done"; else echo fail >"$log.done"; fi
  } >"$log" 2>&1
  rm -rf "$s"
}

tmp="$(mktemp -d)"
WAIT_DIR="$tmp"
# The running jobs only: an ended one's pid may be another's (run_cases.sh).
trap 'stop_ticker; kill $(jobs -rp) 2>/dev/null; wait; rm -rf "$tmp"' EXIT
# The parsed runtime and the toolchain's digest, the same for every case,
# are kept once for the whole round rather than in each case's cache.
export ZYL_RUNTIME_STORE="$tmp/runtime"
mapfile -t files < <(list_cases "$@")
if [ ${#files[@]} = 0 ]; then
  echo "stress: no case"
  exit 1
fi
# A line every ten seconds with how many cases are done, so that a long
# round never sits silent.
tick() { echo "stress: $(compgen -G "$tmp/log.*.done" | wc -l) of ${#files[@]} cases done"; }
start_ticker tick
i=0
for f in "${files[@]}"; do
  while own_count && [ "$OWN" -ge "$JOBS" ]; do wait_own; done
  stress_case "$f" "$tmp/log.$i" &
  i=$((i + 1))
done
while own_count && [ "$OWN" -gt 0 ]; do wait_own; done
stop_ticker
pass=0 fail=0
for ((i = 0; i < ${#files[@]}; i++)); do
  cat "$tmp/log.$i" 2>/dev/null
  if [ "$(cat "$tmp/log.$i.done" 2>/dev/null)" = pass ]; then pass=$((pass + 1)); else fail=$((fail + 1)); fi
done
echo "stress: ${#files[@]} cases, $RUNS runs each: $pass passed, $fail failed"
[ "$fail" = 0 ]
