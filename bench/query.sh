#!/usr/bin/env bash
# The query commands on a generated package of about 100,000 lines in 50
# files: `ask PKG what calls util`, `ask PKG which tests reach util`,
# `context PKG util` and `api --card PKG`, each beside `zyl check` of the
# same program, and `ask std read a file by lines` alone. Prints wall time
# and peak memory, and each program query's ratios to the check.
# Aims: every ratio within 1.5; the std search under 50 ms.
# Usage: bench/query.sh [ZYL_EXE] [LINES]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$ROOT/bench/package_bench.sh"
compare "ask-calls:ask pkg what calls util" "ask-tests:ask pkg which tests reach util" "context:context pkg util" \
  "api-card:api --card pkg"
read -r s m < <(best "$EXE" ask std read a file by lines)
printf '%-14s %8.3f %10d\n' ask-std "$s" "$m"
