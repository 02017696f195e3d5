# Sourced by the benchmarks: measure NAME CMD... runs CMD with its standard
# output in $tmp/NAME.out and sets secs (wall time), peak_kb (peak resident
# size) and out (the output file).
measure() {
  local name="$1"
  shift
  out="$tmp/$name.out"
  /usr/bin/time -f "%e %M" -o "$tmp/$name.time" "$@" >"$out"
  read -r secs peak_kb <"$tmp/$name.time"
}

# best3 NAME CMD...: measure three times; the least wall time in best_s,
# the peak memory of that run in best_kb.
best3() {
  local name="$1"
  shift
  best_s="" best_kb=""
  for _ in 1 2 3; do
    measure "$name" "$@"
    if [ -z "$best_s" ] || awk -v a="$secs" -v b="$best_s" 'BEGIN { exit !(a < b) }'; then
      best_s="$secs" best_kb="$peak_kb"
    fi
  done
}
