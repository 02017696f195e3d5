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
