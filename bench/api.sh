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
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
LINES="${2:-100000}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export ZYL_CACHE_DIR="$tmp/cache"

python3 - "$tmp" "$LINES" <<'PY'
import os, sys
out, lines = sys.argv[1], int(sys.argv[2])
files = 50
per_file = lines // files
fns = max(1, per_file // 8)
def write(root, changed):
    os.makedirs(f"{root}/base", exist_ok=True)
    with open(f"{root}/base/base.zyl", "w") as f:
        f.write("pub fn util(n int) int\n    n + 1\n")
        if changed:
            f.write("\npub fn spare(n int, m int) int\n    n + m\n")
        else:
            f.write("\npub fn spare(n int) int\n    n\n")
    body = []
    for m in range(1, files - 1):
        mod = f"m{m}"
        os.makedirs(f"{root}/{mod}", exist_ok=True)
        with open(f"{root}/{mod}/{mod}.zyl", "w") as f:
            f.write("use base\n\n")
            for k in range(fns):
                f.write(f"pub fn f{k}(x int) int\n    a := base.util(x)\n    b := a * 2 + {k}\n"
                        f"    if b > 100\n        return a\n    b - a\n\n")
        body.append(f"    total += {mod}.f0(1)")
    with open(f"{root}/main.zyl", "w") as f:
        for m in range(1, files - 1):
            f.write(f"use m{m}\n")
        f.write("use base\n\nfn main()\n    mut total := 0\n")
        f.write("\n".join(body) + "\n    print(total + base.util(2))\n")
write(f"{out}/pkg", False)
write(f"{out}/pkg2", True)
PY

# measure NAME CMD...: wall seconds and peak kilobytes, best wall of three.
measure() {
  local name="$1" best="" mem="" k
  shift
  for k in 1 2 3; do
    /usr/bin/time -f "%e %M" -o "$tmp/t" "$@" >/dev/null 2>"$tmp/err" || true
    read -r s m < <(tail -n 1 "$tmp/t")
    if [ -z "$best" ] || [ "$(echo "$s < $best" | bc -l)" = 1 ]; then best=$s mem=$m; fi
  done
  echo "$name $best $mem"
}

cd "$tmp"
read -r _ cs cm < <(measure check "$EXE" check pkg)
printf '%-14s %8s %10s %8s %8s\n' command seconds peak_kB time_x mem_x
printf '%-14s %8.2f %10d %8s %8s\n' check "$cs" "$cm" 1.00 1.00
for row in "api-text:api --text pkg" "api-symbols:api --symbols pkg" \
  "api-refs:api --refs pkg base/base.zyl 1 8" "check-errors:check-errors pkg/main.zyl" \
  "api-diff:api --diff pkg pkg2"; do
  name="${row%%:*}"
  read -r -a args <<<"${row#*:}"
  read -r _ s m < <(measure "$name" "$EXE" "${args[@]}")
  printf '%-14s %8.2f %10d %8.2f %8.2f\n' "$name" "$s" "$m" "$(echo "$s / $cs" | bc -l)" "$(echo "$m / $cm" | bc -l)"
done
