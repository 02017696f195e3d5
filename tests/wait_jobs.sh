# Waiting for a script's own background jobs while a ticker (its pid in
# TICKER) runs beside them; sourced by the case runner and the stress round.

# Starts the ticker: every ten seconds it runs the function named, until
# stop_ticker or the script's end. It is not one of the shell's children: a
# `wait -n` whose jobs had all been reaped before it could fall back to
# waiting for any child, and with the ticker one, that wait never returned
# (a busy machine's run sat at its last count for good).
start_ticker() {
  local f
  f="$(mktemp)"
  (
    (
      trap 'kill "$nap" 2>/dev/null; exit 0' TERM
      while :; do
        sleep 10 >/dev/null 2>&1 </dev/null &
        nap=$!
        wait "$nap"
        kill -0 $$ 2>/dev/null || exit 0
        [ -e "$f" ] || exit 0
        "$1"
      done
    ) &
    echo $! >"$f"
  )
  TICKER="$(cat "$f")"
  TICKER_FILE="$f"
}

# Ends the ticker and waits until it has, so that it prints no line after
# the script's own. A TERM that comes while the ticker runs its function
# can be lost (bash 5.2, in about a third of the stops made then; the wait
# for its end never returned), so the ticker also ends once its file has
# gone, and the TERM is sent again every half second until it has.
stop_ticker() {
  [ -n "${TICKER:-}" ] || return 0
  local n=0
  rm -f "$TICKER_FILE"
  kill "$TICKER" 2>/dev/null
  while kill -0 "$TICKER" 2>/dev/null; do
    sleep 0.02
    n=$((n + 1))
    [ $((n % 25)) -ne 0 ] || kill "$TICKER" 2>/dev/null
  done
  TICKER=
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
