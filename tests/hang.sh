# What the case runner and the stress round do with a run that hangs: its
# threads' stacks for the report, then the end of every process below it.
# Sourced by both.

# descendants PID: PID and every process below it.
descendants() {
  local c
  echo "$1"
  for c in $(ps -o pid= --ppid "$1" 2>/dev/null); do descendants "$c"; done
}

# stacks PID [EXE]: every thread's stack of the processes below PID that run
# EXE; without EXE, of all of them but the shells and the runner's own tools
# (what hangs there may be the compiler, a built program, qemu or wine).
stacks() {
  local p exe
  for p in $(descendants "$1"); do
    exe="$(readlink "/proc/$p/exe" 2>/dev/null)" || continue
    if [ -n "${2:-}" ]; then
      [ "$exe" = "$2" ] || continue
    else
      case "${exe##*/}" in bash | sh | dash | env | perl | timeout | tail | sleep) continue ;; esac
    fi
    if command -v gdb >/dev/null; then
      echo "stacks of process $p ($exe):"
      timeout 60 gdb -batch -nx -p "$p" -ex "info threads" -ex "thread apply all bt 30" 2>&1 |
        grep -E '^(Thread |#[0-9]|\*? *[0-9]+ +(Thread|process|LWP))' | head -n 400
    else
      echo "(no gdb: no stacks for process $p, $exe)"
    fi
  done
}

# last_lines DIR: the last lines a run stopped as a hang wrote to DIR/out
# and DIR/err, which show how far it got.
last_lines() {
  local part
  for part in out err; do
    [ -s "$1/$part" ] || continue
    echo "--- its std$part up to the stop, last lines:"
    tail -n 10 "$1/$part"
  done
}

# stop_below PID: kills every process below PID, whose shell then ends.
stop_below() {
  local p
  for p in $(descendants "$1" | tail -n +2); do kill -9 "$p" 2>/dev/null; done
}

# outlives PID SECONDS: whether the process PID still runs after SECONDS
# (it is not waited for: the caller reaps it).
outlives() {
  ! timeout "$2" tail -s 0.02 --pid="$1" -f /dev/null
}

# waited_s PID: the seconds that PID and the processes below it have waited
# for a processor, all their threads added up (Linux schedstat; none where
# it can't be read). Each thread's last figure is kept in WAITED, so a
# process that has ended since an earlier look still counts.
declare -A WAITED=()
waited_s() {
  local p f w k sum=0
  for p in $(descendants "$1"); do
    for f in /proc/"$p"/task/*/schedstat; do
      { read -r _ w _ <"$f"; } 2>/dev/null && [[ "$w" =~ ^[0-9]+$ ]] || continue
      k="${f#/proc/}"
      WAITED["${k%/schedstat}"]=$w
    done
  done
  for k in "${!WAITED[@]}"; do sum=$((sum + WAITED[$k])); done
  echo $((sum / 1000000000))
}

# hangs PID SECONDS: whether the run PID goes on past SECONDS of its own
# time, the clock's less what its processes wait for a processor (on busy
# cores a sound run waits longer than any limit foresees), or past three
# times SECONDS of the clock. It is not waited for: the caller reaps it.
# HANG_HOW then says which limit it passed, for the report.
hangs() {
  local start=$SECONDS spent own
  WAITED=()
  HANG_HOW="$2 s of its own"
  outlives "$1" "$2" || return 1
  while :; do
    spent=$((SECONDS - start))
    own=$((spent - $(waited_s "$1")))
    if [ "$spent" -ge $((3 * $2)) ]; then
      HANG_HOW="$spent s of the clock ($own s of its own, the rest waiting for a processor)"
      return 0
    fi
    [ "$own" -lt "$2" ] || return 0
    outlives "$1" 5 || return 1
  done
}
