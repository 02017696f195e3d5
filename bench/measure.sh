# Sourced by the benchmarks: measure NAME CMD... runs CMD with its standard
# output in $tmp/NAME.out and sets secs (wall time), peak_kb (peak resident
# size), cpu_s (user plus system time) and out (the output file).
measure() {
  local name="$1"
  shift
  out="$tmp/$name.out"
  /usr/bin/time -f "%e %M %U %S" -o "$tmp/$name.time" "$@" >"$out"
  local u sy
  read -r secs peak_kb u sy <"$tmp/$name.time"
  cpu_s="$(awk -v u="$u" -v s="$sy" 'BEGIN { printf "%.2f", u + s }')"
}

# best3 NAME CMD...: measure three times; the least wall time in best_s,
# the peak memory and CPU time of that run in best_kb and best_cpu.
best3() {
  local name="$1"
  shift
  best_s="" best_kb="" best_cpu=""
  for _ in 1 2 3; do
    measure "$name" "$@"
    if [ -z "$best_s" ] || awk -v a="$secs" -v b="$best_s" 'BEGIN { exit !(a < b) }'; then
      best_s="$secs" best_kb="$peak_kb" best_cpu="$cpu_s"
    fi
  done
}

# peers NAME ZYL_BIN C_BIN GO_BIN PY_SCRIPT ARGS...: each of the four, best
# of three with the same arguments; fails when one prints other than zyl;
# else the table of times and peaks, zyl's ratio to each.
peers() {
  local name="$1" zb="$2" cb="$3" gb="$4" py="$5"
  shift 5
  local zs zk cs ck gs gk ps pk o
  best3 zyl "$zb" "$@"
  zs="$best_s" zk="$best_kb"
  best3 c "$cb" "$@"
  cs="$best_s" ck="$best_kb"
  best3 go "$gb" "$@"
  gs="$best_s" gk="$best_kb"
  best3 py python3 "$py" "$@"
  ps="$best_s" pk="$best_kb"
  for o in c go py; do
    cmp -s "$tmp/zyl.out" "$tmp/$o.out" || { echo "$name: zyl and $o print different results"; diff "$tmp/zyl.out" "$tmp/$o.out"; return 1; }
  done
  peers_table="$(awk -v zs="$zs" -v cs="$cs" -v gs="$gs" -v ps="$ps" -v zk="$zk" -v ck="$ck" -v gk="$gk" -v pk="$pk" 'BEGIN {
	printf "  %-8s %8s %10s %8s %8s\n", "", "s", "peak_KB", "zyl/x", "mem/x"
	printf "  %-8s %8.3f %10d\n", "zyl", zs, zk
	printf "  %-8s %8.3f %10d %7.2fx %7.2fx\n", "gcc -O2", cs, ck, zs / cs, zk / ck
	printf "  %-8s %8.3f %10d %7.2fx %7.2fx\n", "go", gs, gk, zs / gs, zk / gk
	printf "  %-8s %8.3f %10d %7.2fx %7.2fx", "python3", ps, pk, zs / ps, zk / pk }')"
}
