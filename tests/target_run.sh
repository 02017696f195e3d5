#!/usr/bin/env bash
# Stands in for the compiler when the cases run for another target
# (ZYL_CASE_TARGET): `run [OPTIONS] FILE ARGS...` builds FILE for that
# target and runs the executable under the target's emulator; every other
# command goes to the compiler unchanged.
set -u
real="${ZYL_REAL_EXE:?}"
target="${ZYL_CASE_TARGET:?}"
[ "${1:-}" = run ] || exec "$real" "$@"
shift
opts=() allow= allow_given=
while [ $# -gt 0 ]; do
  case "$1" in
    --no-attach) shift ;;
    --timeout | --max-memory)
      [ $# -ge 2 ] || exec "$real" run "${opts[@]}" "$@"
      opts+=("$1" "$2"); shift 2 ;;
    --allow)
      [ $# -ge 2 ] || exec "$real" run "${opts[@]}" "$@"
      allow="${allow:+$allow,}$2"; allow_given=1; shift 2 ;;
    -*) exec "$real" run "${opts[@]}" "$@" ;;
    *) break ;;
  esac
done
# No file: the compiler's own usage text.
[ $# -ge 1 ] || exec "$real" run "${opts[@]}"
file="$1"
shift
# As `zyl run` does, one `--` after the file only ends the options.
[ "${1:-}" != -- ] || shift
# The runner names a scratch folder, since a case may point TMPDIR anywhere.
mkdir -p "${ZYL_TARGET_OUT:?}"
out="$ZYL_TARGET_OUT/prog"
"$real" build "$file" -o "$out" --target "$target" "${opts[@]}" || exit $?
[ -n "$allow_given" ] && export ZYL_ALLOW="$allow"
# As under `run`, an instrumented program's files go beside its source.
if [ -n "${ZYL_INSTRUMENT:-}" ]; then
  base="${file%/}"
  base="${base%.zyl}"
  [ -n "${ZYL_INSTRUMENT_OUT:-}" ] || export ZYL_INSTRUMENT_OUT="$base.hits"
  [ -n "${ZYL_TRACE_OUT:-}" ] || export ZYL_TRACE_OUT="$base.trace"
fi
# A run is stopped once it has taken LIMIT seconds of processor time and
# LIMIT seconds have passed: on busy cores a run waits for a processor
# most of its time (under qemu at a load of hundreds, runs of 8 s took
# over ten minutes), and that wait is no fault of the program. A run that
# waits for ever takes no processor time: the case runner's own hang
# limit (ZYL_CASE_LIMIT) stops it, with its threads' stacks.
LIMIT=600
TCK="$(getconf CLK_TCK 2>/dev/null || echo 100)"
# cpu_ticks PID: the processor time, in clock ticks, of PID (its threads
# and the children it has reaped) and of every process below it.
cpu_ticks() {
  local line f t=0 c k
  read -r line <"/proc/$1/stat" 2>/dev/null || { echo 0; return; }
  read -r -a f <<<"${line##*) }"
  t=$((f[11] + f[12] + f[13] + f[14]))
  for c in $(cat /proc/"$1"/task/*/children 2>/dev/null); do
    k="$(cpu_ticks "$c")"
    t=$((t + k))
  done
  echo "$t"
}
# tree PID: PID and every process below it, the deepest first.
tree() {
  local c
  for c in $(cat /proc/"$1"/task/*/children 2>/dev/null); do tree "$c"; done
  echo "$1"
}
# limited CMD...: runs CMD on this standard input and sets status to its
# status, 124 when the limit stopped it (a TERM to each of its processes,
# then a KILL 5 s later).
limited() {
  local mark="$ZYL_TARGET_OUT/limit" pid watcher
  rm -f "$mark"
  exec 3<&0
  "$@" <&3 3<&- &
  pid=$!
  exec 3<&-
  (
    trap 'exit 0' TERM
    start=$SECONDS
    while :; do
      sleep 5 &
      wait $!
      kill -0 "$pid" 2>/dev/null || exit 0
      [ $((SECONDS - start)) -ge "$LIMIT" ] || continue
      [ "$(cpu_ticks "$pid")" -ge $((LIMIT * TCK)) ] || continue
      : >"$mark"
      kill -TERM $(tree "$pid") 2>/dev/null
      sleep 5 &
      wait $!
      # Those still there, looked up again: one that the TERM ended may
      # have left its pid to another process by then.
      kill -KILL $(tree "$pid") 2>/dev/null
      exit 0
    done
  ) </dev/null >/dev/null 2>&1 &
  watcher=$!
  # The shell's note of a death by a signal stays out: the status tells it.
  wait "$pid" 2>/dev/null
  status=$?
  kill -TERM "$watcher" 2>/dev/null
  wait "$watcher" 2>/dev/null
  if [ -e "$mark" ]; then
    status=124
    rm -f "$mark"
  fi
}
# What the limit ended says so: a bare 124 or 137 tells nothing of why the
# case failed.
said_limit() {
  [ "$status" = 124 ] && [ $((SECONDS - started)) -ge "$LIMIT" ] &&
    echo "target_run: the run was stopped after $((SECONDS - started)) s and $LIMIT s of processor time under $1 (status $status)" >&2
}
# The size of this script's standard output when it is a file, else "-".
stdout_size() {
  if [ -f "/proc/$$/fd/1" ]; then stat -L -c %s "/proc/$$/fd/1"; else echo -; fi
}
# wine_run ARGS...: runs the Windows executable under wine, status in status.
# A death by a signal says so: a bare 137 is alike for a program's own
# exit code (TerminateProcess) and for a kill of wine's process.
wine_run() {
  { limited perl -e '
      my $p = fork() // do { print STDERR "target_run: wine could not start: $!\n"; exit 126 };
      if (!$p) { exec { $ARGV[0] } @ARGV; print STDERR "target_run: wine could not start: $!\n"; exit 127 }
      $SIG{$_} = "IGNORE" for qw(HUP INT QUIT TERM);
      waitpid($p, 0);
      my $sig = $? & 127;
      exit($? >> 8) unless $sig;
      print STDERR "target_run: wine'"'"'s process was killed by signal $sig\n";
      exit(128 + $sig)' wine "$out" "$@" 2>"$ZYL_TARGET_OUT/err"; } 2>/dev/null
}
started=$SECONDS
case "$target" in
  aarch64-linux)
    export QEMU_LD_PREFIX="${QEMU_LD_PREFIX:-/usr/aarch64-linux-gnu}"
    # The heap reserves 16 GiB of address space at start-up, and qemu 7
    # marks every page of a mapping one by one: some 0.25 CPU-s per run, most
    # of what a small case costs. In an 8 GiB guest address space the runtime
    # falls back, by halving, to a 4 GiB reservation, which costs half that
    # and leaves room for the threads' stacks (with 4 GiB in all, eight
    # threads calling into libc could not all start). No case comes near
    # that heap.
    export QEMU_RESERVED_VA="${QEMU_RESERVED_VA:-8G}"
    # qemu's copy of itself in a child the program starts (a fork before the
    # exec) can inherit glib's slice allocator locked by another of its
    # threads, and then waits for ever translating its first block: 8 tasks
    # starting children at once (run/os/proc_runs_in_tasks) hung about one
    # run in 75. With glib allocating by malloc, whose locks are held across
    # a fork, none of 1,500 did. The program itself never sees the setting.
    qemu=(qemu-aarch64)
    if [ -z "${G_SLICE+set}" ]; then
      export G_SLICE=always-malloc
      qemu+=(-U G_SLICE)
    fi
    # qemu adds a line of its own to standard error when the program dies
    # of a signal; the program's own text is what the cases compare. A run
    # that runs on and on is stopped by the limit above.
    { limited "${qemu[@]}" "$out" "$@" 2>"$ZYL_TARGET_OUT/err"; } 2>/dev/null
    grep -v '^qemu: uncaught target signal' "$ZYL_TARGET_OUT/err" >&2
    said_limit qemu
    exit "$status" ;;
  x86_64-windows)
    # The wine prefix the case runner made (tests/wine_prefix.sh); a run
    # that runs on and on is stopped by the limit above (the shared wine
    # server's time is not the run's).
    # wine's own client can note a lost server connection as threads end at
    # exit, and under a heavy load it has reported a page fault as a process
    # ended, after the program's whole output and with the program's status;
    # the program's text and status are what the cases compare (a fault that
    # stops the program changes them). The same load has made the Linux
    # loader under wine report its own state as wine's process ended.
    # The run's wine server is the shared one (see tests/run_cases.sh).
    if [ -n "${ZYL_WINE_SERVER_DIR:-}" ]; then
      link="${TMPDIR:-/tmp}/${ZYL_WINE_SERVER_DIR##*/}"
      [ -e "$link" ] || ln -s "$ZYL_WINE_SERVER_DIR" "$link" 2>/dev/null
      unset ZYL_WINE_SERVER_DIR
    fi
    own='^wine client error:|^wine: Unhandled page fault on .* starting debugger\.\.\.$|^Inconsistency detected by ld\.so: dl-fini\.c: '
    # On a loaded machine wine now and then fails before the program has
    # written a byte: a failed status with nothing on either stream but
    # wine's own lines (in its unit tests, and once for run/channels/
    # deadlock_send, whose program prints before it traps). Such a run goes
    # again, twice at most. No case's program fails without a word, so none
    # is run again for its own failure; standard output tells only when it
    # is a file.
    # A SIGKILL of wine's process that the limit didn't send came from wine
    # (its server ending a process whose threads were slow to stop at exit,
    # seen once with 300 threads on busy cores, after the whole output): no
    # program can die so itself, so such a run goes again too, its output
    # cut back first (the offset is shared with the runner's open file).
    before="$(stdout_size)"
    # went_again WHY: notes a run that goes again, which the case runner
    # names after its count: a pass that took a second run still shows.
    went_again() { echo "$1 (status $status)" >>"$ZYL_TARGET_OUT/again"; }
    for again in 0 1 2; do
      wine_run "$@"
      # A fork or an exec of wine that failed (short of processes or memory
      # on a loaded machine) ran nothing: it goes again after a pause.
      if { [ "$status" = 126 ] || [ "$status" = 127 ]; } && [ "$before" != - ] && [ "$(stdout_size)" = "$before" ] &&
        grep -q "^target_run: wine could not start" "$ZYL_TARGET_OUT/err"; then
        [ "$again" = 2 ] && break
        went_again "wine could not start"
        sleep 1
        continue
      fi
      if [ "$status" = 137 ] && [ "$before" != - ] && grep -q "^target_run: wine's process was killed by signal 9$" "$ZYL_TARGET_OUT/err"; then
        [ "$again" = 2 ] && break
        perl -e 'truncate(STDOUT, $ARGV[0]) && sysseek(STDOUT, $ARGV[0], 0) or exit 1' "$before" || break
        went_again "wine's process killed by a signal 9 not the limit's"
        continue
      fi
      [ "$status" != 0 ] && [ "$status" -lt 124 ] && [ "$before" != - ] &&
        [ "$(stdout_size)" = "$before" ] && ! grep -qvE "$own" "$ZYL_TARGET_OUT/err" || break
      [ "$again" = 2 ] || went_again "failed with nothing written but wine's own lines"
    done
    said_limit wine
    # Status 1 with nothing on standard error but wine's own lines is wine's
    # client giving up (a case's program that fails with 1 says why), so
    # those lines stay and the failed case shows its cause.
    if [ "$status" = 1 ] && ! grep -qvE "$own" "$ZYL_TARGET_OUT/err"; then
      cat "$ZYL_TARGET_OUT/err" >&2
    else
      grep -vE "$own" "$ZYL_TARGET_OUT/err" >&2
    fi
    exit "$status" ;;
  *) exec "$out" "$@" ;;
esac
