#!/usr/bin/env bash
# C headers and packages: `zyl check` of a program that uses stdio.h and
# string.h beside `gcc -fsyntax-only` of a C file including the same two
# headers; then a run of a program with a git dependency that the cache
# already holds (no git started) beside the same program without one. Best
# of five runs each, in one run; prints the times and the ratio or the gap.
# Usage: bench/cheader.sh [ZYL_EXE]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
[ -x "$EXE" ] || "$ROOT/zyl" help >/dev/null
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'chmod -R u+w "$tmp"; rm -rf "$tmp"' EXIT
export ZYL_CACHE_DIR="$tmp/cache" ZYL_HOME="$tmp/home"
now() { date +%s.%N; }
best() {
  local b="" t0 t1 t k
  for k in 1 2 3 4 5; do
    t0=$(now)
    "$@" >/dev/null 2>&1
    t1=$(now)
    t=$(echo "$t1 - $t0" | bc -l)
    if [ -z "$b" ] || [ "$(echo "$t < $b" | bc -l)" = 1 ]; then b=$t; fi
  done
  echo "$b"
}

printf 'use c "stdio.h" as io\nuse c "string.h" as s\n\nfn main()\n    print(io.EOF)\n' >"$tmp/headers.zyl"
printf '#include <stdio.h>\n#include <string.h>\nint main(void) { return EOF == -1 ? 0 : 1; }\n' >"$tmp/headers.c"
z=$(best "$EXE" check "$tmp/headers.zyl")
c=$(best gcc -fsyntax-only "$tmp/headers.c")
printf '%-36s %8.4f s\n%-36s %8.4f s\nratio %.2f (aim: at most 1)\n' "zyl check, stdio.h and string.h" "$z" \
  "gcc -fsyntax-only, the same headers" "$c" "$(echo "$z / $c" | bc -l)"

mkdir -p "$tmp/repo" "$tmp/dep" "$tmp/plain"
printf 'package util\n' >"$tmp/repo/zyl.pkg"
printf 'pub fn one() int\n    1\n' >"$tmp/repo/util.zyl"
(cd "$tmp/repo" && git init -q && git add -A && git -c user.email=b@b -c user.name=b commit -qm one && git tag v1)
printf 'package app\ndep util git file://%s/repo tag v1\n' "$tmp" >"$tmp/dep/zyl.pkg"
printf 'use util\n\nfn main()\n    print(util.one())\n' >"$tmp/dep/main.zyl"
printf 'fn main()\n    print(1)\n' >"$tmp/plain/main.zyl"
(cd "$tmp/dep" && ZYL_PKG_WRITE_LOCK=1 "$EXE" check . >/dev/null)
with=$(best "$EXE" check "$tmp/dep")
without=$(best "$EXE" check "$tmp/plain")
printf '%-36s %8.4f s\n%-36s %8.4f s\ngap %.1f ms (aim: within 10 ms)\n' "check, git dependency from the cache" "$with" \
  "check, no dependency" "$without" "$(echo "($with - $without) * 1000" | bc -l)"
