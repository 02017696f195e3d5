#!/usr/bin/env bash
# Cold build time: configures a fresh Release build of a checkout with the
# compiler cache off, builds it, and prints the sum of the per-step times
# and the slowest files.
#
# Two figures: the steps' times from ninja's log (wall time of each step,
# which other work on the machine inflates), and the CPU time (user +
# system) of each compile and link, taken by a wrapper around the compiler.
# On a busy machine the CPU time grows too (by a quarter or more at a load
# of twice the cores), so compare two trees by running both at once, e.g.
#   bench/build_time.sh /tmp/bt-old 4 10 /tmp/old-tree & bench/build_time.sh
# Usage: bench/build_time.sh [BUILD_DIR] [JOBS] [TOP] [SOURCE_DIR]
#   BUILD_DIR defaults to a fresh temporary directory, removed afterwards;
#   a given one is emptied first and kept. SOURCE_DIR defaults to this
#   checkout.
set -eu
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
DIR="${1:-}"
JOBS="${2:-${ZYL_JOBS:-4}}"
TOP="${3:-10}"
SRC="${4:-$HERE}"
if [ -z "$DIR" ]; then
    DIR="$(mktemp -d)"
    trap 'rm -rf "$DIR"' EXIT
else
    rm -rf "$DIR"
    mkdir -p "$DIR"
fi
DIR="$(cd "$DIR" && pwd)"
CXX_REAL="$(command -v "${CXX:-g++}")"
{
    echo '#!/bin/sh'
    echo '# The compiler, appending its CPU seconds and output file to cpu.tsv.'
    echo 'out=; prev='
    echo 'for a in "$@"; do [ "$prev" = -o ] && out="$a"; prev="$a"; done'
    echo "exec /usr/bin/time -a -o '$DIR/cpu.tsv' -f \"%U %S \$out\" '$CXX_REAL' \"\$@\""
} >"$DIR/timed-c++"
chmod +x "$DIR/timed-c++"
cmake -S "$SRC" -B "$DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$DIR/timed-c++" \
    ${ZYL_CMAKE_FLAGS:-} >"$DIR/configure.log" 2>&1
: >"$DIR/cpu.tsv"
start=$(date +%s)
CCACHE_DISABLE=1 ninja -C "$DIR" -j "$JOBS" >"$DIR/build.log" 2>&1 || {
    tail -n 40 "$DIR/build.log" >&2
    echo "build_time: the build failed" >&2
    exit 2
}
end=$(date +%s)
# .ninja_log rows: start ms, end ms, mtime, output, command hash.
awk -F'\t' -v wall=$((end - start)) -v jobs="$JOBS" '
    !/^#/ { sum += ($2 - $1) / 1000; n++ }
    END { printf "ninja log: %d steps, %.1f s summed (wall %d s, -j%s)\n", n, sum, wall, jobs }
' "$DIR/.ninja_log"
awk '$3 != "" && $1 ~ /^[0-9.]+$/ {
        t = $1 + $2; sum += t; n++; print t "\t" $3 > "/dev/stderr"
        if ($3 ~ /^tests\//) { tsum += t; tn++ } else { csum += t; cn++ }
     }
     END {
        printf "cpu: %d steps, %.1f CPU s (user + system)\n", n, sum
        printf "  compiler: %d steps, %.1f CPU s; tests: %d steps, %.1f CPU s\n", cn, csum, tn, tsum
     }' "$DIR/cpu.tsv" 2>"$DIR/steps.tsv"
echo "slowest $TOP (CPU s):"
sort -t$'\t' -k1,1 -gr "$DIR/steps.tsv" | head -n "$TOP" |
    sed -E 's#CMakeFiles/[^/]*\.dir/##; s#\.o$##' | awk -F'\t' '{ printf "  %6.1f  %s\n", $1, $2 }'
