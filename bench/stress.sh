#!/usr/bin/env bash
# The long round of the concurrency stress run: every concurrency case RUNS
# times (default 200), cycling through ZYL_THREADS 1, 2, 8 and 64 and
# random schedules with a fresh seed each time (tests/stress.sh says how);
# a failed run prints its seed and the command that repeats it.
# Usage: bench/stress.sh [RUNS] [CASE...]   (ZYL_EXE, ZYL_JOBS as there)
set -u
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
RUNS="${1:-200}"
[ $# -gt 0 ] && shift
exec "$ROOT/tests/stress.sh" -n "$RUNS" -t "${ZYL_STRESS_LIMIT:-60}" -s fresh "$@"
