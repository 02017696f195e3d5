#!/usr/bin/env bash
# Commands the launcher serves itself, run through it as a user would:
# bash tests/launcher.sh ROOT. Each works in its own temporary folder.
set -u
ROOT="$1"
. "$ROOT/tests/clean_env.sh"
clean_env
T="$(mktemp -d)"
trap 'rm -rf "$T"' EXIT
# HOME and the other places found from the environment lead into it too,
# never to the user's own folders (a package home, a cache, a trash).
mkdir "$T/home"
export ZYL_CACHE_DIR="$T/cache" TMPDIR="$T" HOME="$T/home"
unset ZYL_PERF_EXPLAIN ZYL_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_CONFIG_HOME LOCALAPPDATA
failed=0
fail() { echo "launcher: $1"; failed=1; }

cat >"$T/hot.zyl" <<'ZYL'
use std.io

fn main()
    mut s := 0
    for i in 0..1000
        s += i % 7
    print(s)
    if s > 0
        io.exit(3)
ZYL

# perf FILE: the program's output and status pass through; the report of
# the hottest lines goes to standard error.
(cd "$T" && "$ROOT/zyl" perf hot.zyl >out.txt 2>err.txt)
st=$?
[ "$st" = 3 ] || fail "perf FILE: status $st, not the program's 3"
[ "$(cat "$T/out.txt")" = 2997 ] || fail "perf FILE: output $(cat "$T/out.txt")"
grep -qE '^ +1000  hot.zyl:6  main$' "$T/err.txt" || { fail "perf FILE: no count for line 6"; cat "$T/err.txt"; }
[ "$(ls "$T" | grep -c zyl-perf)" = 0 ] || fail "perf FILE: left its folder behind"

# perf --explain FN FILE needs no variable set by hand.
(cd "$T" && "$ROOT/zyl" perf --explain main hot.zyl >out.txt 2>err.txt) || fail "perf --explain: failed: $(cat "$T/err.txt")"
head -n 1 "$T/out.txt" | grep -qx 'perf main (hot.zyl)' || fail "perf --explain: $(head -n 1 "$T/out.txt")"

# leak FILE: the program's output and status pass through; the report
# follows on standard error, as text or as JSON lines.
cat >"$T/grow.zyl" <<'ZYL'
use std.io

fn main()
    mut keep := List[str]()
    for i in 0..300000
        keep.push("item {i} of the list that only grows")
    print(keep.len())
    io.exit(4)
ZYL
(cd "$T" && "$ROOT/zyl" leak grow.zyl >out.txt 2>err.txt)
st=$?
[ "$st" = 4 ] && [ "$(cat "$T/out.txt")" = 300000 ] || fail "leak FILE: status $st, output $(cat "$T/out.txt")"
grep -qE '^leak: [0-9]+ collections, .* live at exit, (growing|no growth)$' "$T/err.txt" || { fail "leak FILE: no summary"; cat "$T/err.txt"; }
(cd "$T" && "$ROOT/zyl" leak --json --all grow.zyl >out.txt 2>err.txt)
tail -n 1 "$T/err.txt" | grep -qE '^\{"summary":true,"collections":[0-9]+,"live_bytes":[0-9]+,"grew":(true|false)\}$' &&
  grep -q '"rule":"san.leak.2"' "$T/err.txt" || { fail "leak --json --all: $(cat "$T/err.txt")"; }
(cd "$T" && "$ROOT/zyl" leak --jsn grow.zyl >out.txt 2>err.txt)
[ $? = 2 ] && grep -q 'unknown option `--jsn`' "$T/err.txt" || fail "leak --jsn: $(cat "$T/err.txt")"

# sanitize: runs whose results depend on the schedule are told apart, with
# the seed to run again; a program whose result doesn't depend on it passes.
# Each run's limit is raised from sanitize's 10 s: on a busy machine a run
# of the tests passed it and counted as a result of its own.
cat >"$T/race.zyl" <<'ZYL'
fn send_all(ch Channel[int], lo int)
    for i in lo..lo + 3
        ch.send(i)

fn order() List[int]
    ch := Channel[int](1)
    t1 := spawn send_all(ch, 0)
    t2 := spawn send_all(ch, 10)
    mut got := List[int]()
    for _ in 0..6
        got.push(ch.recv() else 0)
    t1.wait() else return got
    t2.wait() else return got
    got

@test
fn first_is_zero()
    assert(order()[0] == 0)

@test
fn six_values()
    assert(order().len() == 6)

fn main()
    print(order())
ZYL
cat >"$T/calm.zyl" <<'ZYL'
fn main()
    t := spawn add(2, 3)
    print(t.wait() else 0)

fn add(a int, b int) int
    a + b
ZYL
(cd "$T" && ZYL_TIMEOUT_MS=600000 "$ROOT/zyl" sanitize race.zyl >out.txt 2>err.txt)
st=$?
{ [ "$st" = 1 ] && grep -qE '^sanitize\[san.sched.1\]: race.zyl gave [0-9]+ different results on 8 schedules$' "$T/out.txt" &&
  grep -qE '^    output part at line 1: ' "$T/out.txt" && grep -qE '^  again: ZYL_SCHEDULE=random:[0-9]+ zyl run race.zyl$' "$T/out.txt"; } ||
  { fail "sanitize FILE: status $st"; cat "$T/out.txt" "$T/err.txt"; }
(cd "$T" && ZYL_TIMEOUT_MS=600000 "$ROOT/zyl" sanitize --seeds 3 calm.zyl >out.txt 2>err.txt)
[ $? = 0 ] && [ "$(cat "$T/out.txt")" = "sanitize: calm.zyl gave the same result on 3 schedules" ] || fail "sanitize calm: $(cat "$T/out.txt" "$T/err.txt")"
(cd "$T" && ZYL_TIMEOUT_MS=600000 "$ROOT/zyl" sanitize --tests --json race.zyl >out.txt 2>err.txt)
st=$?
{ [ "$st" = 1 ] && grep -q '^{"api":1,"severity":"error","rule":"san.sched.1","file":"race.zyl","test":"first_is_zero","results":\[{"seeds":\[' "$T/out.txt" &&
  ! grep -q '"test":"six_values"' "$T/out.txt" && tail -n 1 "$T/out.txt" | grep -qx '{"summary":true,"schedules":8,"tests":2,"differ":1}'; } ||
  { fail "sanitize --tests --json: status $st"; cat "$T/out.txt" "$T/err.txt"; }
# A program that never ends is cut off at the same limit on every seed,
# wherever each run stood: one result, said as such, not a difference.
cat >"$T/spin.zyl" <<'ZYL'
fn count(n int) int
    mut i := 0
    while i >= 0
        i = (i + n) % 1000
    i

fn main()
    t := spawn count(3)
    print(count(7) + (t.wait() else 0))
ZYL
(cd "$T" && ZYL_TIMEOUT_MS=300 "$ROOT/zyl" sanitize --seeds 3 spin.zyl >out.txt 2>err.txt)
st=$?
[ "$st" = 1 ] && grep -qx 'sanitize: spin.zyl took longer than ZYL_TIMEOUT_MS (300 ms) on every one of 3 schedules, so there is nothing to compare; raise it (`ZYL_TIMEOUT_MS=60000 zyl sanitize ...`) or give the program less work' "$T/out.txt" ||
  fail "sanitize spin: status $st: $(cat "$T/out.txt" "$T/err.txt")"
for bad in "--seeds 1 calm.zyl" "--seeds x calm.zyl" "" "calm.zyl race.zyl" "--bogus calm.zyl" "missing.zyl"; do
  # shellcheck disable=SC2086
  (cd "$T" && "$ROOT/zyl" sanitize $bad >out.txt 2>err.txt)
  [ $? = 2 ] && [ -s "$T/err.txt" ] || fail "sanitize $bad: not a usage error"
done
[ "$(ls "$T" | grep -c zyl-sanitize)" = 0 ] || fail "sanitize: left its folder behind"

# WORD --help (or -h) is the usage of WORD, for the launcher's own words as
# for the compiler's; a command not built yet still has its usage.
for word in leak sanitize selftest version task replay run; do
  for flag in --help -h; do
    (cd "$T" && "$ROOT/zyl" "$word" "$flag" >out.txt 2>err.txt)
    st=$?
    { [ "$st" = 0 ] && head -n 1 "$T/out.txt" | grep -q "^usage: zyl $word" && [ ! -s "$T/err.txt" ]; } ||
      fail "$word $flag: status $st, $(head -n 1 "$T/out.txt" "$T/err.txt")"
  done
done
# A first word that begins with "-" asks for no command's help.
[ "$(cd "$T" && "$ROOT/zyl" --version --help 2>&1)" = "$(cd "$T" && "$ROOT/zyl" --version)" ] || fail "--version --help: not the version"

# A checkout the user may not write (a toolchain installed for everyone):
# the commands the launcher serves run its compiler as it is, with no build
# and no lock in .native/. Only root can be another user here.
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null 2>&1; then
  as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$T/ro" ZYL_CACHE_DIR="$T/ro/cache" TMPDIR="$T/ro" "$@"; }
  mkdir "$T/ro" && chmod 755 "$T" && chmod 777 "$T/ro"
  printf 'fn main()\n    print("hi")\n' >"$T/ro/hi.zyl"
  if as_nobody test -x "$ROOT/.native/zyl" && ! as_nobody test -w "$ROOT/.native"; then
    out="$(cd "$T/ro" && as_nobody "$ROOT/zyl" leak hi.zyl 2>"$T/ro/err.txt")"
    st=$?
    { [ "$st" = 0 ] && [ "$out" = hi ] && grep -q '^leak: ' "$T/ro/err.txt"; } ||
      fail "leak in a checkout this user can't write: status $st, $out, $(cat "$T/ro/err.txt")"
  fi
fi

# The case runner, for another target, leaves the checker's refusals to the
# host's run and sends the rest through the target's stand-in: a checkout of
# two cases, whose stand-in notes each program it is asked to run.
R="$T/runner"
mkdir -p "$R/tests/cases/run/t"
cp "$ROOT/tests/run_cases.sh" "$ROOT/tests/wait_jobs.sh" "$ROOT/tests/hang.sh" "$ROOT/tests/clean_env.sh" "$R/tests/"
cat >"$R/tests/target_run.sh" <<'SH'
#!/usr/bin/env bash
echo "$*" >>"$ZYL_ROOT/asked"
echo hi
SH
chmod +x "$R/tests/target_run.sh"
echo 'run {}' >"$R/tests/cases/run/t/_cmd"
echo 'fn main()' >"$R/tests/cases/run/t/ok.zyl"
echo hi >"$R/tests/cases/run/t/ok.out"
echo 'fn main(' >"$R/tests/cases/run/t/bad.zyl"
printf 'bad.zyl:1:9: error[syntax.x.1]: an unclosed list\n' >"$R/tests/cases/run/t/bad.err"
echo 2 >"$R/tests/cases/run/t/bad.status"
out="$(ZYL_ROOT="$R" ZYL_EXE="$ROOT/zyl" ZYL_CASE_TARGET=aarch64-linux bash "$R/tests/run_cases.sh" run 2>&1)"
{ [ "$(tail -n 1 <<<"$out")" = "cases: 1 passed, 0 failed, 1 skipped on aarch64-linux" ] &&
  [ "$(cat "$R/asked")" = "run ok.zyl" ]; } || fail "cases for a target: $out; asked: $(cat "$R/asked" 2>&1)"
# clean_env keeps every name of its list, the last of a line too (CI's
# -Werror reached the build only through ZYL_CMAKE_FLAGS, which a line's
# end dropped); others go.
out="$(env ZYL_CMAKE_FLAGS=-DX ZYL_SWEEP=1 ZYL_BUILD_THREADS=2 ZYL_ALLOW=net bash -c \
  '. "$1/tests/clean_env.sh"; clean_env; echo "${ZYL_CMAKE_FLAGS:-}:${ZYL_SWEEP:-}:${ZYL_BUILD_THREADS:-}:${ZYL_ALLOW:-}"' _ "$ROOT")"
[ "$out" = "-DX:1:2:" ] || fail "clean_env: kept $out, not -DX:1:2:"

# A failed run is named again after the count, far below its report.
mkdir "$R/tests/cases/run/u"
echo 'run {}' >"$R/tests/cases/run/u/_cmd"
echo 'fn main()' >"$R/tests/cases/run/u/wrong.zyl"
echo bye >"$R/tests/cases/run/u/wrong.out"
out="$(ZYL_ROOT="$R" ZYL_EXE="$ROOT/zyl" ZYL_CASE_TARGET=aarch64-linux bash "$R/tests/run_cases.sh" run/u 2>&1)"
st=$?
{ [ "$st" = 1 ] && [ "$(tail -n 3 <<<"$out")" = $'cases: 0 passed, 1 failed\ncases failed:\n  run/u/wrong' ]; } ||
  fail "a failed case named at the end: status $st, $out"
# A run that ends signals no process of its cases: `jobs -p` lists jobs that
# ended long ago, whose pids may be another's by then. The runner's kill is
# a function here that notes what it is asked to signal.
noted_kill() { [ $# = 0 ] || [ "$1" = -0 ] || echo "$*" >>"$R/killed"; builtin kill "$@"; }
out="$(kill() { noted_kill "$@"; }; export -f kill noted_kill; export R
  ZYL_ROOT="$R" ZYL_EXE="$ROOT/zyl" ZYL_CASE_TARGET=aarch64-linux bash "$R/tests/run_cases.sh" run/t 2>&1)"
[ ! -e "$R/killed" ] || fail "a run of cases that ended signalled $(cat "$R/killed"): $out"

# A header written while the build compiles what includes it: the build
# ends with a compiler of the new text, and so does the next (a compiler
# that sees the write asks for one), not with ccache's object of the old.
# A checkout of one source, whose stand-in compiler writes the header once
# it has read the old one, and its object after that: the object is newer
# than the header, so its time alone says it is fresh.
if command -v ccache >/dev/null 2>&1; then
  F="$T/raced"
  # The launcher looks for module and test folders.
  mkdir -p "$F/compiler/main/inc" "$F/cmake" "$F/tests/unit/none" "$F/bin"
  cp "$ROOT/zyl" "$F/zyl"
  printf 'cmake_minimum_required(VERSION 3.16)\nproject(raced CXX)\nadd_executable(zyl compiler/main/main.cpp)\n' >"$F/CMakeLists.txt"
  printf '#include <cstdio>\n#include "inc/v.hpp"\nint main() { std::printf("%%d\\n", V); }\n' >"$F/compiler/main/main.cpp"
  echo '#define V 1' >"$F/compiler/main/inc/v.hpp"
  cxx="$(command -v c++ || command -v g++)"
  cat >"$F/bin/g++" <<SH
#!/usr/bin/env bash
"$cxx" "\$@" || exit
case " \$* " in *main.cpp*) if [ -f "$F/write" ]; then
  rm -f "$F/write"; echo '#define V 2' >"$F/compiler/main/inc/v.hpp"
  o="" prev=""; for a in "\$@"; do [ "\$prev" = -o ] && o="\$a"; prev="\$a"; done
  sleep 0.05; [ -z "\$o" ] || touch "\$o"
fi ;; esac
SH
  chmod +x "$F/bin/g++"
  : >"$F/write"
  raced() { (cd "$F" && env -u ZYL_CMAKE_FLAGS CXX="$F/bin/g++" CCACHE_DIR="$T/ccache" "$@" ./zyl 2>>"$T/raced.err"); }
  first="$(raced)"
  next="$(raced ZYL_LAUNCHER_STALE=1)"
  { [ ! -f "$F/write" ] && [ "$first" = 2 ] && [ "$next" = 2 ]; } ||
    { fail "a header written during the build: the compiler prints $first, then $next, not 2"; tail -n 5 "$T/raced.err"; }
fi

# A build configured with a ccache that is gone since builds again, with
# the ccache that is here now; one whose ccache can't write its folder
# builds without its cache and says so. A checkout of one source, first
# configured with a stand-in ccache that only runs the compiler.
if command -v ccache >/dev/null 2>&1; then
  G="$T/gone"
  mkdir -p "$G/compiler/main/inc" "$G/cmake" "$G/tests/unit/none" "$G/ccbin"
  cp "$ROOT/zyl" "$G/zyl"
  # Its CMakeLists.txt finds ccache as the checkout's does.
  sed -n '/^find_program(CCACHE_PROGRAM/,/^endif/p' "$ROOT/CMakeLists.txt" >"$G/ccache.cmake"
  printf 'cmake_minimum_required(VERSION 3.16)\nproject(gone CXX)\ninclude(ccache.cmake)\nadd_executable(zyl compiler/main/main.cpp)\n' >"$G/CMakeLists.txt"
  printf '#!/bin/sh\nexec "$@"\n' >"$G/ccbin/ccache" && chmod +x "$G/ccbin/ccache"
  said() { printf '#include <cstdio>\nint main() { std::puts("%s"); }\n' "$1" >"$G/compiler/main/main.cpp"; }
  gone() { (cd "$G" && env -u ZYL_CMAKE_FLAGS -u CCACHE_DISABLE CCACHE_DIR="$T/ccache" ZYL_LAUNCHER_STALE=1 "$@" ./zyl 2>>"$T/gone.err"); }
  said first && first="$(gone PATH="$G/ccbin:$PATH")"
  rm "$G/ccbin/ccache" && said second && second="$(gone)"
  said third && third="$(gone CCACHE_DIR=/proc/no-such-folder)"
  { [ "$first $second $third" = "first second third" ] &&
    grep -q "ccache can't write its folder /proc/no-such-folder; building without its cache" "$T/gone.err"; } ||
    { fail "ccache gone or its folder unwritable: the builds print $first, $second, $third"; tail -n 5 "$T/gone.err"; }
  # A checkout copied with its .native/ builds its own sources, not the
  # first one's, whose build folder the copy holds.
  cp -a "$G" "$T/copied"
  G="$T/copied" && said copied && copied="$(gone)"
  { [ "$copied" = copied ] && grep -q "was made for $T/gone; configuring it again" "$T/gone.err"; } ||
    { fail "a checkout copied with its build: the build prints $copied, not copied"; tail -n 5 "$T/gone.err"; }
fi

[ "$failed" = 0 ] && echo "launcher: all passed"
exit "$failed"
