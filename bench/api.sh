#!/usr/bin/env bash
# The program-model commands on a generated package of about 100,000 lines
# in 50 files: `api --text`, `api --symbols`, `api --refs` on a function that
# every other function calls, `check-errors`, and `api --diff` against a copy
# with one changed signature, each beside `zyl check` of the same program.
# Prints wall time and peak memory of each, and their ratios to the check.
# Aim: every ratio within 1.5.
# Usage: bench/api.sh [ZYL_EXE] [LINES]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$ROOT/bench/package_bench.sh"
compare "api-text:api --text pkg" "api-symbols:api --symbols pkg" "api-refs:api --refs pkg base/base.zyl 1 8" \
  "check-errors:check-errors pkg/main.zyl" "api-diff:api --diff pkg pkg2"
