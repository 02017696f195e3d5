# Waiting for a script's own background jobs while a ticker runs beside
# them; sourced by the case runner and the stress round.

# Starts the ticker: every ten seconds it runs the function named, until
# stop_ticker or the script's end. It is not one of the shell's children: a
# `wait -n` whose jobs had all been reaped before it could fall back to
# waiting for any child, and with the ticker one, that wait never returned
# (a busy machine's run sat at its last count for good). Its naps are reads
# of a FIFO that time out, and the stop is a line written there: no signal
# is sent to its pid, which, once the ticker has ended and been reaped
# elsewhere, may be another process's on a busy machine (a stop that sent
# TERM while `kill -0` still found the pid ended a case's program so).
start_ticker() {
  local f
  f="$(mktemp)"
  mkfifo "$f.fifo"
  (
    (
      trap 'rm -f "$f"' EXIT
      exec 7<>"$f.fifo"
      while ! read -rt 10 -u 7 _; do
        kill -0 $$ 2>/dev/null || exit 0
        [ -e "$f" ] || exit 0
        "$1" 7<&-
      done
    ) &
  )
  TICKER_FILE="$f"
}

# Ends the ticker and waits until it has, so that it prints no line after
# the script's own: the line wakes it from its nap, or ends it after the
# line it is printing. Its file goes as it ends; one killed before that
# leaves the file, and the wait gives up after a minute.
stop_ticker() {
  [ -n "${TICKER_FILE:-}" ] || return 0
  local fd n=0
  exec {fd}<>"$TICKER_FILE.fifo"
  echo stop >&"$fd"
  while [ -e "$TICKER_FILE" ] && [ "$n" -lt 1200 ]; do
    sleep 0.05
    n=$((n + 1))
  done
  exec {fd}>&-
  rm -f "$TICKER_FILE" "$TICKER_FILE.fifo"
  TICKER_FILE=
}

# The pids of the running jobs (the ticker is none of them).
own_jobs() { jobs -rp; }

# The count of running jobs in OWN, with no process started: own_jobs in a
# command substitution forks, and `wc` and `sleep` are programs to start;
# on two busy cores each start took 0.2 s, and the runners looked every
# 50 ms. WAIT_DIR is a scratch folder of the caller's.
own_count() {
  jobs -rp >"$WAIT_DIR/own"
  mapfile -t OWN_PIDS <"$WAIT_DIR/own"
  OWN=${#OWN_PIDS[@]}
}

# Sleeps 50 ms in the shell itself: a read that times out on a pipe that
# nobody writes.
nap() {
  if [ -z "${NAP_FD:-}" ]; then
    mkfifo "$WAIT_DIR/nap"
    exec {NAP_FD}<>"$WAIT_DIR/nap"
  fi
  read -rt 0.05 -u "$NAP_FD" _ || :
}

# Waits for one of them to end, unless none is running. It looks every
# 50 ms rather than in `wait -n`: a bare one misses a job that ended while a
# command ran in the foreground (the shell reaped it then), and given the
# pids, one whose jobs had all ended between the look and the wait blocked
# for good on a busy machine, with no child left. The shell reaps its jobs
# as they end, so the count of running ones falls without a wait.
wait_own() {
  own_count
  local n=$OWN
  [ "$n" -gt 0 ] || return 0
  while own_count && [ "$OWN" -ge "$n" ]; do nap; done
}
