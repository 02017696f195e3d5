# Sourced by api.sh, edit.sh and query.sh: a generated package beside
# `zyl check`. Needs ROOT; takes the caller's [ZYL_EXE] [LINES] arguments and
# sets EXE, LINES and tmp (a private folder, removed on exit, that also holds
# the cache). `compare ROW...` prints the check's time and memory, then each
# row's ("name:arguments of zyl") with its ratios.
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
LINES="${2:-100000}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export ZYL_CACHE_DIR="$tmp/cache"
python3 "$ROOT/bench/gen_package.py" "$tmp" "$LINES"

# best CMD...: the best wall seconds of three runs and that run's peak kilobytes.
best() {
  local b="" mem="" k s m
  for k in 1 2 3; do
    /usr/bin/time -f "%e %M" -o "$tmp/t" "$@" >/dev/null 2>&1 || true
    read -r s m < <(tail -n 1 "$tmp/t")
    if [ -z "$b" ] || [ "$(echo "$s < $b" | bc -l)" = 1 ]; then b=$s mem=$m; fi
  done
  echo "$b $mem"
}

compare() {
  local cs cm s m row name args
  cd "$tmp"
  read -r cs cm < <(best "$EXE" check pkg)
  printf '%-14s %8s %10s %8s %8s\n' command seconds peak_kB time_x mem_x
  printf '%-14s %8.2f %10d %8s %8s\n' check "$cs" "$cm" 1.00 1.00
  for row in "$@"; do
    name="${row%%:*}"
    read -r -a args <<<"${row#*:}"
    read -r s m < <(best "$EXE" "${args[@]}")
    printf '%-14s %8.2f %10d %8.2f %8.2f\n' "$name" "$s" "$m" "$(echo "$s / $cs" | bc -l)" "$(echo "$m / $cm" | bc -l)"
  done
}
