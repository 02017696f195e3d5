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
# What the emulator's own limit ended says so: a bare 124 or 137 tells
# nothing of why the case failed.
LIMIT=600
said_limit() {
  if [ "$1" = 124 ] || [ "$1" = 137 ]; then
    [ $((SECONDS - started)) -lt "$LIMIT" ] ||
      echo "target_run: the run was stopped after $LIMIT s under $2 (status $1)" >&2
  fi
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
    # qemu adds a line of its own to standard error when the program dies
    # of a signal; the program's own text is what the cases compare. A run
    # that hangs fails after ten minutes instead of holding up the others
    # (on a busy machine runs of some seconds alone took over five).
    { timeout -k 5 "$LIMIT" qemu-aarch64 "$out" "$@" 2>"$ZYL_TARGET_OUT/err"; } 2>/dev/null
    status=$?
    grep -v '^qemu: uncaught target signal' "$ZYL_TARGET_OUT/err" >&2
    said_limit "$status" qemu
    exit "$status" ;;
  x86_64-windows)
    # The wine prefix the case runner made (tests/wine_prefix.sh); a run
    # that hangs fails after ten minutes instead of holding up the others.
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
    # A death by a signal says so: a bare 137 is alike for a program's own
    # exit code (TerminateProcess) and for a kill of wine's process.
    { timeout -k 5 "$LIMIT" perl -e '
        my $p = fork() // exit 126;
        if (!$p) { exec { $ARGV[0] } @ARGV; exit 127 }
        $SIG{$_} = "IGNORE" for qw(HUP INT QUIT TERM);
        waitpid($p, 0);
        my $sig = $? & 127;
        exit($? >> 8) unless $sig;
        print STDERR "target_run: wine'"'"'s process was killed by signal $sig\n";
        exit(128 + $sig)' wine "$out" "$@" 2>"$ZYL_TARGET_OUT/err"; } 2>/dev/null
    status=$?
    said_limit "$status" wine
    own='^wine client error:|^wine: Unhandled page fault on .* starting debugger\.\.\.$|^Inconsistency detected by ld\.so: dl-fini\.c: '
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
