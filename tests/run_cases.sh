#!/usr/bin/env bash
# Runs the file-based cases under tests/cases/<area>/.
#
# A case is NAME.cmd (the arguments of one run, as shell words) or NAME.zyl
# (an input file run with its folder's _cmd, where {} stands for the file).
# A case folder is an area's folder or a folder below it that holds a _cmd
# or a NAME.cmd; other folders (a program's modules) are inputs only.
# Expected results sit beside it: NAME.out, NAME.err (missing means empty)
# and NAME.status (missing means 0); NAME.in is fed to standard input. NAME.env
# holds extra VAR=VALUE lines; a line "-VAR" unsets VAR; @EXE@ names the
# compiler under test (so does ZYL, unless NAME.env sets or unsets it).
# NAME.pipe holds a reader command: standard output then goes non-blocking
# into a pipe to it (`LC_ALL=C sort` where the order of lines is free).
# NAME.sink holds a path that standard output is written to instead
# (/dev/full shows what a failed write does).
# NAME.client holds a client command (a server's protocol driven as an editor
# or an agent drives it): it runs instead of zyl, with the executable and
# the arguments of NAME.cmd as its own arguments, and what it prints, and
# its status, are the case's.
# In a folder with a file _agree, each NAME.zyl must first pass
# `check --no-fix` and `build`; it is then run only when it has an expected
# NAME.out, NAME.err or NAME.status.
# Runs happen inside the case's folder. In a folder with a file _fixed, each
# NAME.zyl runs on a copy in a scratch folder, and the copy's text after the
# run follows the standard output (so `fix {}` shows the fixed source).
# Two switches of the compiler serve such cases: ZYL_DISK_FULL_AFTER=N makes
# its writes to regular files fail as on a full disk past N bytes, and
# ZYL_KILL_AT=POINT kills it by SIGKILL at a named point (edit.wrote.K after
# the K-th file an edit or move writes, replace.written once a file is
# written beside the one it replaces, before the rename).
# NAME.needs holds a shell command (run in the case's scratch folder) that
# tells whether this machine can run the case (a private mount namespace, a
# tool); when it fails the case is skipped and its note, the first comment
# line of the file, is printed.
# NAME.files lists files the run leaves (one path a line, @TMP@ as in
# NAME.env, others relative to where it ran); after the run each follows the
# standard output under a line "== PATH". A NAME.zyl with such a list runs on
# a copy in a scratch folder too, so that what it writes beside itself stays
# there. So does a NAME.cmd with such a list, in an empty scratch folder
# that the folder NAME.tree, when there is one, is copied into first.
# Each run has a private scratch folder: TMPDIR, HOME and the build cache
# point into it, @TMP@ in NAME.env names its TMPDIR, and the outputs show
# that TMPDIR as /tmp, so that a case never meets another run's files.
# Nor do the runs see the user's own settings (tests/clean_env.sh): ZYL_
# variables other than the pool's size and the switches; the locale is C.UTF-8.
# ZYL_SCHEDULE=random:SEED, named to the runner itself, runs the run cases
# under that schedule (not those that choose their own or that
# tests/stress.skip keeps from random schedules).
# Cases run in parallel, ZYL_JOBS at a time (default: two per core, since
# many of them wait on sleeps, time-outs, peers and child processes); each
# case's report is printed whole, in the order the cases were listed. A run
# still going after ZYL_CASE_LIMIT seconds of its own (default 900, 1800
# for another target; the clock's less its processes' waits for a
# processor, three times it of the clock at most) is a hang: it is stopped
# and fails, its threads' stacks and the last lines it wrote in the report.
# ZYL_UPDATE=1 rewrites the expected files from the current output.
# ZYL_CASE_CACHE=DIR keeps the cases' build caches in DIR, a folder per
# case, after the run (tests/stress.sh then finds its programs built).
# Arguments, when given, name what to run, relative to tests/cases: an area,
# a case folder (all case folders below it too), or one case as FOLDER/NAME;
# AREA/NAME finds the case NAME in any case folder of the area.
# tests/cases/codegen holds MIR programs (NAME.mir) run by test_codegen, not here.
# ZYL_CASE_TARGET=TARGET runs the cases (by default the run area) with each
# `run` built for TARGET and started under its emulator (tests/target_run.sh),
# against the same expected files, without the switch and collector reruns;
# the count in a "… N more frames" line may differ between targets. A case
# with a file NAME.host_only is skipped there: what the file says (such as a
# program that starts its own executable again, which the emulator can't
# without the kernel's binfmt hook) holds only on the host. For a Windows
# target, tests/wine_prefix.sh makes the wine prefix the runs share,
# tests/windows_skip.txt lists the cases left out, each with its reason, and
# a run that fails having written nothing goes again (tests/target_run.sh);
# the runs that did are named after the count.
set -u
ROOT="${ZYL_ROOT:?}"
CASES="$ROOT/tests/cases"
. "$(dirname "${BASH_SOURCE[0]}")/wait_jobs.sh"
. "$(dirname "${BASH_SOURCE[0]}")/hang.sh"
. "$(dirname "${BASH_SOURCE[0]}")/clean_env.sh"
# A schedule named to this runner itself (ZYL_SCHEDULE=random:SEED) is kept
# for the run cases, as the pool's size is: the user's own setting never
# reaches here through the launcher's selftest, which cleans it first.
SCHEDULE="${ZYL_SCHEDULE:-}"
clean_env
# A run of a case (or of its check or build) still going after LIMIT
# seconds hangs: ZYL_CASE_LIMIT times ZYL_TIME_SCALE, as the stress round
# scales its limit. By default 900, and 1800 for another target: a case's
# build and its run under the emulator, which may take ten minutes of its
# own (on two busy cores timed_lists' build and run under qemu took over
# 900 s).
if [ -n "${ZYL_CASE_TARGET:-}" ]; then LIMIT=1800; else LIMIT=900; fi
LIMIT=$((${ZYL_CASE_LIMIT:-$LIMIT} * ${ZYL_TIME_SCALE:-1}))

# watch PID WHAT: waits for the run PID (started in the background, its
# shell's stderr closed) and sets status to its status; one still going
# after LIMIT seconds of its own (hang.sh's hangs) is stopped and reported,
# with its stacks, as a hang of WHAT, and fails.
watch() {
  if hangs "$1" "$LIMIT"; then
    echo "--- $2: still running after ${HANG_HOW:-$LIMIT s of its own}: stopped as a hang (ZYL_CASE_LIMIT sets the limit)"
    stacks "$1"
    stop_below "$1"
    wait "$1" 2>/dev/null
    status=124
    return 1
  fi
  wait "$1" 2>/dev/null
  status=$?
}

# run_case DIR NAME ARGS WORK SCRATCH: prints what differs; fails when
# anything does.
run_case() {
  local dir="$1" name="$2" args="$3" work="$4" s="$5"
  local unset=() sets=()
  if [ -f "$dir/$name.env" ]; then
    while IFS= read -r line || [ -n "$line" ]; do
      [ -z "$line" ] && continue
      line="${line//@TMP@/$TMPDIR}"
      line="${line//@EXE@/$EXE}"
      case "$line" in
        -*) unset+=(-u "${line#-}") ;;
        *) sets+=("${line//@ROOT@/$ROOT}") ;;
      esac
    done <"$dir/$name.env"
  fi
  case " ${unset[*]} " in *" ZYL_ROOT "*) ;; *) sets=("ZYL_ROOT=$ROOT" "${sets[@]}") ;; esac
  # The commands that run tests (check, test, edit --test, diff) start ZYL
  # again, else the checkout's launcher, which rebuilds .native/zyl when a
  # source is newer than it: a case would then build the compiler (and say
  # so on its standard error) and run another compiler than the one tested.
  case " ${unset[*]} ${sets[*]%%=*} " in *" ZYL "*) ;; *) sets=("ZYL=$EXE" "${sets[@]}") ;; esac
  # The schedule asked of the run: for the run cases only, and not for
  # those that choose their own (ZYL_SCHEDULE decides over
  # ZYL_DETERMINISTIC) or whose check a random schedule defeats
  # (tests/stress.skip).
  if [ -n "$SCHEDULE" ]; then
    case "$dir/" in
      "$CASES"/run/*)
        if ! grep -qE '^-?ZYL_(SCHEDULE|DETERMINISTIC)\b' "$dir/$name.env" 2>/dev/null &&
          ! awk -v c="${dir#"$CASES/"}/$name.zyl" '$1 == c && $2 == "random" { f = 1 } END { exit !f }' "$ROOT/tests/stress.skip"; then
          sets=("ZYL_SCHEDULE=$SCHEDULE" "${sets[@]}")
        fi ;;
    esac
  fi
  local envs=(env "${unset[@]}" "${sets[@]}")
  local status part
  if [ -f "$dir/$name.pipe" ]; then
    # Standard output goes, made non-blocking, into a pipe to the reader
    # command of NAME.pipe; what the reader prints is the case's output.
    local reader input=/dev/null
    reader="$(cat "$dir/$name.pipe")"
    [ -f "$dir/$name.in" ] && input="$dir/$name.in"
    { (cd "$work" && eval "set -- $args" &&
      "${envs[@]}" perl -e 'use Fcntl; fcntl(STDOUT, F_SETFL, fcntl(STDOUT, F_GETFL, 0) | O_NONBLOCK); exec @ARGV' \
        "$EXE" "$@" 2>"$s/err" <"$input" | sh -c "$reader" >"$s/out"
      exit "${PIPESTATUS[0]}") & } 2>/dev/null
  elif [ -f "$dir/$name.client" ]; then
    local client
    client="$(cat "$dir/$name.client")"
    { (cd "$work" && eval "set -- $args" && "${envs[@]}" sh -c "$client" client "$EXE" "$@" >"$s/out" 2>"$s/err" </dev/null) & } 2>/dev/null
  elif [ -f "$dir/$name.sink" ]; then
    local sink
    sink="$(cat "$dir/$name.sink")"
    : >"$s/out"
    { (cd "$work" && eval "set -- $args" && "${envs[@]}" "$EXE" "$@" >"$sink" 2>"$s/err" </dev/null) & } 2>/dev/null
  else
    # NAME.in, when present, is the run's standard input.
    local input=/dev/null
    [ -f "$dir/$name.in" ] && input="$dir/$name.in"
    # The shell's own note of a death by a signal stays out of the log: the
    # status tells it.
    { (cd "$work" && eval "set -- $args" && "${envs[@]}" "$EXE" "$@" >"$s/out" 2>"$s/err" <"$input") & } 2>/dev/null
  fi
  # A hang says so, not how its cut-off output differs; the last lines it
  # wrote show where it was.
  if ! watch "$!" "$dir/$name${VARIANT:+ ($VARIANT)}"; then
    last_lines "$s"
    return 1
  fi
  [ -f "$dir/_fixed" ] && [ "$work" != "$dir" ] && cat "$work/$name.zyl" >>"$s/out"
  if [ -f "$dir/$name.files" ]; then
    local file
    while IFS= read -r file || [ -n "$file" ]; do
      [ -z "$file" ] && continue
      file="${file//@TMP@/$TMPDIR}"
      if (cd "$work" && [ -f "$file" ]); then
        { echo "== $file"; (cd "$work" && cat "$file"); } >>"$s/out"
      else
        echo "== $file (missing)" >>"$s/out"
      fi
    done <"$dir/$name.files"
  fi
  for part in out err; do
    # A Windows program names a checked path in its canonical form: the
    # drive, and the whole path in lower case.
    case "${ZYL_CASE_TARGET:-}" in
      *-windows) TMP="$TMPDIR" perl -pi -e 's/z:\Q$ENV{TMP}\E/\/tmp/gi' "$s/$part" ;;
    esac
    if grep -qF "$TMPDIR" "$s/$part"; then
      TMP="$TMPDIR" perl -pi -e 's/\Q$ENV{TMP}\E/\/tmp/g' "$s/$part"
    fi
  done
  if [ "${ZYL_UPDATE:-}" = 1 ]; then
    # An empty expected file kept in the tree stays: it says the same.
    if [ -s "$s/out" ]; then cp "$s/out" "$dir/$name.out"; elif [ -s "$dir/$name.out" ]; then rm -f "$dir/$name.out"; fi
    if [ -s "$s/err" ]; then cp "$s/err" "$dir/$name.err"; elif [ -s "$dir/$name.err" ]; then rm -f "$dir/$name.err"; fi
    if [ "$status" != 0 ]; then echo "$status" >"$dir/$name.status"; else rm -f "$dir/$name.status"; fi
    return 0
  fi
  local ok=0 want
  for part in out err; do
    if [ -f "$dir/$name.$part" ]; then want="$dir/$name.$part"; else want=/dev/null; fi
    if [ -n "${ZYL_CASE_TARGET:-}" ] && [ -s "$s/$part" ]; then
      # Stack depths differ between targets, so do the frames left unshown.
      perl -pe 's/^(  \x{e2}\x{80}\x{a6} )\d+( more frames)/$1N$2/' "$want" >"$s/$part.want"
      perl -pi -e 's/^(  \x{e2}\x{80}\x{a6} )\d+( more frames)/$1N$2/' "$s/$part"
      want="$s/$part.want"
    fi
    if ! cmp -s "$want" "$s/$part"; then
      ok=1
      echo "--- $dir/$name${VARIANT:+ ($VARIANT)}: std$part differs"
      diff "$want" "$s/$part" | head -n 20
    fi
  done
  want=0
  [ -f "$dir/$name.status" ] && want="$(cat "$dir/$name.status")"
  if [ "$want" != "$status" ]; then
    ok=1
    echo "--- $dir/$name${VARIANT:+ ($VARIANT)}: status $status, expected $want"
  fi
  return "$ok"
}

# agree_case DIR NAME S: a program of a folder with a file _agree must check
# clean and then build; prints why when it doesn't.
agree_case() {
  local dir="$1" name="$2" s="$3"
  local status
  (cd "$dir" && "$EXE" check --no-fix "$name.zyl" >"$s/check" 2>&1 </dev/null) &
  watch "$!" "$dir/$name (\`zyl check\`)" || return 1
  if [ "$status" != 0 ]; then
    echo "--- $dir/$name: \`zyl check\` reports errors"
    head -n 20 "$s/check"
    return 1
  fi
  (cd "$dir" && "$EXE" build "$name.zyl" -o "$s/agreed" >"$s/build" 2>&1 </dev/null) &
  watch "$!" "$dir/$name (\`zyl build\`)" || return 1
  if [ "$status" != 0 ]; then
    echo "--- $dir/$name: checks clean, but the build refuses it"
    head -n 20 "$s/build"
    return 1
  fi
}

# The queue: one entry per run of a case, with the switches it runs under.
q_dir=() q_name=() q_kind=() q_off=() q_gc=()
queue() {
  q_dir+=("$1") q_name+=("$2") q_kind+=("$3")
  q_off+=("${ZYL_OPT_OFF-@unset@}") q_gc+=("${ZYL_GC_STRESS-@unset@}")
}

case_folder() { [ -f "$1/_cmd" ] || compgen -G "$1/*.cmd" >/dev/null; }

# queue_case DIR NAME: queues the case, or fails when DIR holds no such case.
queue_case() {
  local dir="$1" name="$2"
  case_folder "$dir" || return 1
  if [ -f "$dir/$name.cmd" ]; then
    queue "$dir" "$name" cmd
  elif [ -f "$dir/_cmd" ] && [ -f "$dir/$name.zyl" ]; then
    queue "$dir" "$name" zyl
  else
    return 1
  fi
}

# Queues the cases of one case folder: the .cmd ones, then the .zyl ones.
queue_folder() {
  local dir="$1" f name
  for f in "$dir"/*.cmd; do
    [ -f "$f" ] && queue "$dir" "$(basename "$f" .cmd)" cmd
  done
  [ -f "$dir/_cmd" ] || return 0
  for f in "$dir"/*.zyl; do
    [ -f "$f" ] || continue
    name="$(basename "$f" .zyl)"
    [ -f "$dir/$name.cmd" ] || queue "$dir" "$name" zyl
  done
}

# Queues what one argument names; fails when it names no case.
queue_target() {
  local t="${1%/}" d f had=${#q_dir[@]}
  if [ -d "$CASES/$t" ]; then
    while IFS= read -r d; do
      if case_folder "$d"; then queue_folder "$d"; fi
    done < <(find "$CASES/$t" -type d | LC_ALL=C sort)
    [ ${#q_dir[@]} -gt "$had" ] && return 0
    # A program's module folder named as its case (run/contracts/contract_module).
  fi
  queue_case "$(dirname "$CASES/$t")" "$(basename "$t")" && return 0
  # AREA/NAME: the case NAME in the first case folder of the area that holds one.
  [ "${t%%/*}/${t##*/}" = "$t" ] || return 1
  while IFS= read -r f; do
    queue_case "$(dirname "$f")" "$(basename "${f%.*}")" && return 0
  done < <(find "$CASES/${t%%/*}" -type f \( -name "${t##*/}.cmd" -o -name "${t##*/}.zyl" \) 2>/dev/null | LC_ALL=C sort)
  return 1
}

# `run_cases.sh --find TARGET...` only tells whether each names cases.
if [ "${1:-}" = --find ]; then
  shift
  for t in "$@"; do queue_target "$t" || exit 1; done
  exit 0
fi

EXE="$(cd "$(dirname "${ZYL_EXE:?}")" && pwd)/$(basename "$ZYL_EXE")"
TESTED_EXE="$EXE"
if [ -n "${ZYL_CASE_TARGET:-}" ]; then
  export ZYL_REAL_EXE="$EXE" ZYL_CASE_TARGET
  EXE="$ROOT/tests/target_run.sh"
  [ $# -eq 0 ] && set -- run
fi
if [ $# -eq 0 ]; then
  for d in "$CASES"/*/; do queue_target "$(basename "$d")" || true; done
fi
for t in "$@"; do
  if ! queue_target "$t"; then
    echo "run_cases: no case or case folder $t under $CASES"
    exit 1
  fi
done
# refused DIR NAME: whether the case's program is one the checker refuses,
# which stops it before anything that depends on the switches or the target.
refused() {
  [ "$(cat "$1/$2.status" 2>/dev/null)" = 2 ] &&
    head -n 1 "$1/$2.err" 2>/dev/null | grep -qE '^[^ :]+\.zyl:[0-9]+:[0-9]+: error\['
}
# Programs must behave the same with the lowering's and the back end's
# optimisation switches off, and with a collection every few KiB of
# allocation. These runs come after all the others, so that each finds the
# program the plain run built in its cache.
if [ -z "${ZYL_OPT_OFF+set}" ] && [ "${ZYL_UPDATE:-}" != 1 ] && [ -z "${ZYL_CASE_TARGET:-}" ]; then
  plain=${#q_dir[@]}
  # A program the checker refuses never reaches the optimiser or runs:
  # its plain run says all there is.
  queue_again() {
    local i
    for ((i = 0; i < plain; i++)); do
      case "${q_dir[i]#"$CASES/"}/" in
        run/*) refused "${q_dir[i]}" "${q_name[i]}" || queue "${q_dir[i]}" "${q_name[i]}" "${q_kind[i]}" ;;
      esac
    done
  }
  # Every word of the pass table that keeps output.
  if ! all_off="$("$EXE" mir --switches)" || [ -z "$all_off" ]; then
    echo "run_cases: \`zyl mir --switches\` gave no switch words"
    exit 1
  fi
  ZYL_OPT_OFF="$all_off" queue_again
  ZYL_GC_STRESS=1 queue_again
fi

JOBS="${ZYL_JOBS:-$(($(nproc 2>/dev/null || echo 1) * 2))}"
tmp="$(mktemp -d)"
WAIT_DIR="$tmp"
# An interrupted run takes its running cases with it: the running ones
# only, since `jobs -p` also lists jobs that ended long ago, whose pids may
# be another's by then (a TERM at the end of a run ended another suite's
# program so).
trap 'stop_ticker; kill $(jobs -rp) 2>/dev/null; wait; rm -rf "$tmp"' EXIT
# The cases a Windows build doesn't run, each with its reason.
skip_list=
case "${ZYL_CASE_TARGET:-}" in
  *-windows)
    skip_list="$ROOT/tests/windows_skip.txt"
    # One wine prefix and one wine server for the whole run.
    if ! bash "$ROOT/tests/wine_prefix.sh" "$tmp/wine" >"$tmp/wine.log" 2>&1; then
      echo "run_cases: no wine prefix for $ZYL_CASE_TARGET:"
      cat "$tmp/wine.log"
      exit 1
    fi
    export WINEPREFIX="$tmp/wine/prefix" WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'
    # Debian's wine finds the server in a folder below TMPDIR that the
    # prefix names, and each case has a TMPDIR of its own: every run started
    # a server and a whole wine session beside the shared one (services,
    # explorer, device and menu processes, the registry read anew), which on
    # two busy cores was most of the phase's load. tests/target_run.sh links
    # the folder into the case's TMPDIR.
    if [ -f "$WINEPREFIX/wineserver" ] && [ -d "${TMPDIR:-/tmp}/$(cat "$WINEPREFIX/wineserver")" ]; then
      export ZYL_WINE_SERVER_DIR="${TMPDIR:-/tmp}/$(cat "$WINEPREFIX/wineserver")"
    fi
    # The server's folder below TMPDIR goes too: it outlived the run.
    trap 'stop_ticker; kill $(jobs -rp) 2>/dev/null; wait; bash "$ROOT/tests/wine_prefix.sh" --end "$tmp/wine"; rm -rf "$tmp"' EXIT
    ;;
esac

# The runtime's parsed tree and the toolchain's digest, the same for every
# case, are kept once for the whole run rather than in each case's cache.
export ZYL_RUNTIME_STORE="$tmp/runtime"

# run_job I: runs entry I of the queue in the scratch folder $tmp/I and
# leaves its report in $tmp/I/log, then "pass" or "fail" in $tmp/I/done.
run_job() {
  local i="$1" dir="${q_dir[$1]}" name="${q_name[$1]}" s="$tmp/$1" args work
  mkdir -p "$s/tmp" "$s/home"
  # A folder of the build cache per case, shared by the case's runs only
  # (and, under ZYL_CASE_CACHE, by a later stress round's build of it).
  local cache="${dir#"$CASES/"}/$name"
  export TMPDIR="$s/tmp" HOME="$s/home" ZYL_CACHE_DIR="${ZYL_CASE_CACHE:-$tmp/cache}/${cache//\//_}"
  # Nor do the other places found from the environment lead to the user's
  # own folders (a package home, a trash, a cache); a case sets its own.
  unset ZYL_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_CONFIG_HOME LOCALAPPDATA
  export ZYL_TARGET_OUT="$s/target"
  VARIANT=
  if [ "${q_off[i]}" != @unset@ ]; then
    # An empty one (the runner's own, which asks for no reruns) is the
    # plain run: no variant, nor every word.
    export ZYL_OPT_OFF="${q_off[i]}" VARIANT="${q_off[i]:+ZYL_OPT_OFF=${q_off[i]}}"
    [ -z "${q_off[i]}" ] || [ "${q_off[i]}" != "${all_off:-}" ] || VARIANT="ZYL_OPT_OFF=every word of \`zyl mir --switches\`"
  fi
  if [ "${q_gc[i]}" != @unset@ ]; then export ZYL_GC_STRESS="${q_gc[i]}"; VARIANT="ZYL_GC_STRESS=${q_gc[i]}"; fi
  work="$dir"
  if [ "${q_kind[i]}" = cmd ]; then
    args="$(cat "$dir/$name.cmd")"
    # A command that leaves files runs in a scratch folder of its own,
    # seeded with the folder NAME.tree when there is one.
    if [ -f "$dir/$name.files" ]; then
      work="$s/work"
      mkdir "$work"
      [ -d "$dir/$name.tree" ] && cp -R "$dir/$name.tree/." "$work/"
    fi
  else
    args="$(sed "s|{}|$name.zyl|g" "$dir/_cmd")"
    if [ -f "$dir/_fixed" ] || [ -f "$dir/$name.files" ]; then
      work="$s/work"
      mkdir "$work" && cp "$dir/$name.zyl" "$work/"
    fi
  fi
  local r=fail started=${EPOCHREALTIME:-}
  if [ -n "${ZYL_CASE_TARGET:-}" ] && { [ -f "$dir/$name.host_only" ] || refused "$dir" "$name"; }; then
    # The checker's refusal is the same for every target: the host's run
    # shows it.
    : >"$s/log"
    r=skip
  elif [ -f "$dir/$name.needs" ] && ! (cd "$s/tmp" && sh "$dir/$name.needs") >/dev/null 2>&1 </dev/null; then
    echo "--- $dir/$name: skipped: $(sed -n 's/^# *//p' "$dir/$name.needs" | head -n 1)" >"$s/log"
    r=skip
  elif [ -n "$skip_list" ] && grep -q "^${dir#"$CASES/"}/$name " "$skip_list"; then
    : >"$s/log"
    r=skip
  elif [ -f "$dir/_agree" ] && [ "${q_kind[i]}" = zyl ]; then
    # Then run only a program that says what it prints.
    if agree_case "$dir" "$name" "$s" >"$s/log" 2>&1; then
      if [ -f "$dir/$name.out" ] || [ -f "$dir/$name.err" ] || [ -f "$dir/$name.status" ]; then
        run_case "$dir" "$name" "$args" "$work" "$s" >"$s/log" 2>&1 && r=pass
      else
        r=pass
      fi
    fi
  else
    run_case "$dir" "$name" "$args" "$work" "$s" >"$s/log" 2>&1 && r=pass
  fi
  # ZYL_CASE_CPU=FILE: a line per run with the processor time it took (user,
  # system) and its wall time in seconds, to find the cases that cost a
  # small machine most and those that mostly wait.
  if [ -n "${ZYL_CASE_CPU:-}" ]; then
    times >"$s/times"
    local wall=?
    [ -n "$started" ] && wall="$(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3fs", b - a }')"
    echo "$(tail -n 1 "$s/times") $wall ${VARIANT:-plain} ${dir#"$CASES/"}/$name" >>"$ZYL_CASE_CPU"
  fi
  [ "$r" != fail ] || repeat_line "$dir" "$name" >>"$s/log"
  # Runs that went again for the emulator's own failure (tests/target_run.sh).
  [ ! -s "$s/target/again" ] || sed "s|^|${dir#"$CASES/"}/$name${VARIANT:+ ($VARIANT)}: |" "$s/target/again" >>"$tmp/again"
  echo "$r" >"$s/done.new" && mv "$s/done.new" "$s/done"
}

# repeat_line DIR NAME: the command that runs the failed case alone again,
# under the switches and the target of the failed run.
repeat_line() {
  local words=() v
  [ -z "$SCHEDULE" ] || local ZYL_SCHEDULE="$SCHEDULE"
  for v in ZYL_CASE_TARGET ZYL_OPT_OFF ZYL_GC_STRESS ZYL_VERIFY_PASSES ZYL_THREADS ZYL_SCHEDULE ZYL_TIME_SCALE; do
    if [ "$v" = ZYL_OPT_OFF ] && [ -n "${ZYL_OPT_OFF:-}" ] && [ "$ZYL_OPT_OFF" = "${all_off:-}" ]; then
      # Every word, named by the command that lists them: the list itself
      # is some 5,000 characters, a screenful of the report.
      words+=("ZYL_OPT_OFF=\"\$($(printf %q "$TESTED_EXE") mir --switches)\"")
    else
      [ -z "${!v+set}" ] || words+=("$v=$(printf %q "${!v}")")
    fi
  done
  echo "    repeat: ${words[*]:+${words[*]} }ZYL_ROOT=$(printf %q "$ROOT") ZYL_EXE=$(printf %q "$TESTED_EXE")" \
    "bash $(printf %q "$ROOT/tests/run_cases.sh") $(printf %q "${1#"$CASES/"}/$2")"
}

pass=0
fail=0
skip=0
next=0
# The failed runs, named again after the count: on a long run their
# reports are far above it.
failed_runs=()
failed_run() {
  local i="$1" v=
  [ "${q_off[i]}" = @unset@ ] || [ -z "${q_off[i]}" ] || v=" (ZYL_OPT_OFF)"
  [ "${q_gc[i]}" = @unset@ ] || v=" (ZYL_GC_STRESS=${q_gc[i]})"
  failed_runs+=("${q_dir[i]#"$CASES/"}/${q_name[i]}$v")
}
total=${#q_dir[@]}
# Prints the reports of the finished runs, in queue order.
# A passing run's report is empty, and the verdict is read by the shell
# itself: behind a long run thousands of them wait, and on two busy cores
# each program started (a cat, a subshell, an rm) took 0.2 s.
flush() {
  local gone=() verdict
  while [ "$next" -lt "$total" ] && [ -f "$tmp/$next/done" ]; do
    [ -s "$tmp/$next/log" ] && cat "$tmp/$next/log"
    read -r verdict <"$tmp/$next/done"
    case "$verdict" in
      pass) pass=$((pass + 1)) ;;
      skip) skip=$((skip + 1)) ;;
      *)
        fail=$((fail + 1)) && failed_run "$next"
        [ "$fail" -gt 3 ] || cat "$tmp/$next/log" >>"$tmp/failed_reports" ;;
    esac
    gone+=("${tmp:?}/$next")
    next=$((next + 1))
  done
  [ ${#gone[@]} -eq 0 ] || rm -rf "${gone[@]}"
  echo "$next" >"$tmp/flushed"
}
# A line every ten seconds with how many runs are done, so that a long run
# never sits silent; the runs done but not yet reported count too.
echo 0 >"$tmp/flushed"
tick() {
  # A run reported and removed between the two looks counts in neither.
  local n=$(($(cat "$tmp/flushed" 2>/dev/null || echo 0) + $(compgen -G "$tmp/[0-9]*/done" | wc -l)))
  [ "$n" -gt "${shown:-0}" ] && shown=$n
  echo "cases: ${shown:-0} of $total done"
}
start_ticker tick
for ((i = 0; i < total; i++)); do
  while own_count && [ "$OWN" -ge "$JOBS" ]; do
    wait_own
    flush
  done
  run_job "$i" &
done
while own_count && [ "$OWN" -gt 0 ]; do
  wait_own
  flush
done
stop_ticker
flush
# A run that left no verdict (killed, or its scratch folder lost) failed.
for ((; next < total; next++)); do
  echo "--- ${q_dir[next]}/${q_name[next]}: the run left no verdict"
  fail=$((fail + 1))
  failed_run "$next"
done
if [ "$skip" = 0 ]; then
  echo "cases: $pass passed, $fail failed"
else
  echo "cases: $pass passed, $fail failed, $skip skipped${ZYL_CASE_TARGET:+ on $ZYL_CASE_TARGET}"
fi
# A retry hides no fault unseen: the runs that needed one are named.
if [ -s "$tmp/again" ]; then
  echo "cases: $(wc -l <"$tmp/again") runs went again for the emulator's own failure:"
  head -n 20 "$tmp/again" | sed 's/^/  /'
fi
if [ "$fail" -gt 0 ]; then
  echo "cases failed:"
  printf '  %s\n' "${failed_runs[@]:0:40}"
  [ "$fail" -le 40 ] || echo "  … and $((fail - 40)) more"
  # The first failures' reports again, so that the end of a long log (CI's)
  # shows what differed beside the name of the phase that failed.
  if [ "$total" -gt 50 ] && [ -s "$tmp/failed_reports" ]; then
    echo "cases: the first failed runs' reports again:"
    head -n 80 "$tmp/failed_reports"
  fi
fi
# A run that found no case tested nothing.
if [ $((pass + fail)) = 0 ]; then
  echo "cases: none ran"
  exit 1
fi
[ "$fail" = 0 ]
