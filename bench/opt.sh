#!/usr/bin/env bash
# The optimiser's programs: n-body, spectral norm, fannkuch-redux, binary
# trees, mandelbrot, a sieve, a word count over a map, a JSON-like reader,
# string building, doubly recursive calls, a matrix multiply over rows of
# floats, n-queens by backtracking, sorting (ints, records by key, texts)
# k-mer counting in a map of texts, particle records stepped in place in a
# list, fasta's sequence generator and fannkuch written as a user writes it
# (flips: a copy per round, a slice of the prefix reversed per flip)
# (bench/opt/NAME.zyl), each beside its C twin (NAME.c, gcc -O2
# -ffp-contract=off) and its Go twin when `go` is on the machine. Every
# program must print what its C twin prints. Best of three runs, run
# interleaved; prints each program's time and ratio to C (and Go), the same
# with ZYL_OPT_OFF=inline,sroa,forward and with the vector passes off
# (ZYL_OPT_OFF=vmap,slp,vec,vecloop,interchange), the build time and
# executable size of the first two builds, and the geometric means of the
# ratios. Per program it also
# prints how many of the innermost loops with list accesses keep their
# bounds checks, from `zyl perf --explain` of each of its functions.
# Usage: bench/opt.sh [ZYL_EXE] [NAME...]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
shift || true
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
OFF="inline,sroa,forward"
VOFF="vmap,slp,vec,vecloop,interchange"
names=("$@")
[ ${#names[@]} -eq 0 ] && names=(nbody spectral fannkuch trees mandelbrot sieve wordcount json strbuild fib matmul nqueens sort hash particles fasta flips)
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export ZYL_CACHE_DIR="$tmp/cache"
go_on=false
command -v go >/dev/null && go_on=true

now() { date +%s.%N; }
# best CMD...: the best wall time of three runs, output in $tmp/last.out.
best() {
  local b="" t0 t1 t k
  for k in 1 2 3; do
    t0=$(now)
    "$@" >"$tmp/last.out"
    t1=$(now)
    t=$(echo "$t1 - $t0" | bc -l)
    if [ -z "$b" ] || [ "$(echo "$t < $b" | bc -l)" = 1 ]; then b=$t; fi
  done
  echo "$b"
}
ratio() { printf '%.2f' "$(echo "$1 / $2" | bc -l)"; }
# checked SRC: "K of N": of the N innermost loops with list accesses, the K
# whose bounds checks stay, from the first bounds line under each loop.
checked() {
  local fn
  for fn in $(grep -o '^fn [a-z_0-9]*' "$1" | sed 's/^fn //'); do
    ZYL_PERF_EXPLAIN="$fn" "$EXE" perf --explain "$fn" "$1" 2>/dev/null || true
  done | awk '
    / loop \(innermost/ { inner = 1; next }
    / loop \(/ { inner = 0; next }
    inner && /^  bounds checks: / {
      inner = 0
      if ($0 ~ /none to remove/) next
      n++
      if ($0 !~ /removed behind one guard|checks: removed:/) k++
    }
    END { printf "%d of %d\n", k, n }'
}

printf '%-11s %8s %8s %6s %8s %6s %8s %6s %8s %8s %9s %9s\n' program C zyl ratio "zyl-off" ratio "vec-off" ratio \
  build build-off size size-off
logs="" logs_off="" logs_voff="" logs_go="" count=0
for n in "${names[@]}"; do
  src="$ROOT/bench/opt/$n"
  gcc -O2 -ffp-contract=off -o "$tmp/$n.c.exe" "$src.c" -lm
  t0=$(now)
  "$EXE" build "$src.zyl" -o "$tmp/$n.exe" >/dev/null
  t1=$(now)
  ZYL_OPT_OFF="$OFF" "$EXE" build "$src.zyl" -o "$tmp/$n.off.exe" >/dev/null
  t2=$(now)
  ZYL_OPT_OFF="$VOFF" "$EXE" build "$src.zyl" -o "$tmp/$n.voff.exe" >/dev/null
  "$tmp/$n.c.exe" >"$tmp/$n.want"
  for e in "$n.exe" "$n.off.exe" "$n.voff.exe"; do
    "$tmp/$e" >"$tmp/$e.got"
    if ! cmp -s "$tmp/$n.want" "$tmp/$e.got"; then
      echo "$n: $e prints something else than its C twin:"
      diff "$tmp/$n.want" "$tmp/$e.got" | head -n 6
      exit 1
    fi
  done
  c=$(best "$tmp/$n.c.exe")
  z=$(best "$tmp/$n.exe")
  zo=$(best "$tmp/$n.off.exe")
  zv=$(best "$tmp/$n.voff.exe")
  printf '%-11s %8.3f %8.3f %6s %8.3f %6s %8.3f %6s %8.2f %8.2f %9d %9d\n' "$n" "$c" "$z" "$(ratio "$z" "$c")" \
    "$zo" "$(ratio "$zo" "$c")" "$zv" "$(ratio "$zv" "$c")" "$(echo "$t1 - $t0" | bc -l)" "$(echo "$t2 - $t1" | bc -l)" \
    "$(stat -c %s "$tmp/$n.exe")" "$(stat -c %s "$tmp/$n.off.exe")"
  echo "  loops with list accesses left checked: $(checked "$src.zyl")"
  logs="$logs + l($z / $c)"
  logs_off="$logs_off + l($zo / $c)"
  logs_voff="$logs_voff + l($zv / $c)"
  if $go_on && [ -f "$src.go" ]; then
    (cd "$tmp" && cp "$src.go" "$n.go" && go build -o "$n.go.exe" "$n.go")
    "$tmp/$n.go.exe" >"$tmp/$n.go.got"
    if ! cmp -s "$tmp/$n.want" "$tmp/$n.go.got"; then
      echo "$n: its Go twin prints something else than its C twin"
      exit 1
    fi
    g=$(best "$tmp/$n.go.exe")
    echo "  go $(printf '%.3f' "$g") s, zyl/go $(ratio "$z" "$g")"
    logs_go="$logs_go + l($z / $g)"
  fi
  count=$((count + 1))
done
printf 'geometric mean of zyl/C: %.2f (with ZYL_OPT_OFF=%s: %.2f)\n' "$(echo "e((0 $logs) / $count)" | bc -l)" "$OFF" \
  "$(echo "e((0 $logs_off) / $count)" | bc -l)"
printf 'geometric mean of zyl/C with ZYL_OPT_OFF=%s: %.2f\n' "$VOFF" "$(echo "e((0 $logs_voff) / $count)" | bc -l)"
if $go_on; then
  [ -n "$logs_go" ] && printf 'geometric mean of zyl/Go: %.2f\n' "$(echo "e((0 $logs_go) / $count)" | bc -l)"
else
  echo "go is not on this machine: no Go ratios"
fi
