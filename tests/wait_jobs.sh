# Waiting for a script's own background jobs while a ticker (its pid in
# TICKER) runs beside them; sourced by the case runner and the stress round.

# The pids of the running jobs but the ticker.
own_jobs() {
  local p
  for p in $(jobs -rp); do
    [ "$p" = "$TICKER" ] || echo "$p"
  done
}

# Waits for one of them to end, unless none is running. A bare `wait -n`
# misses a job that ended while a command ran in the foreground (the shell
# reaped it then), and with none left it waited for the ticker, which never
# ends.
wait_own() {
  local p
  p="$(own_jobs)"
  [ -z "$p" ] || wait -n $p 2>/dev/null
}
