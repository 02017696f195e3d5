#!/usr/bin/env bash
# The editor on a generated package of about 100,000 lines in 50 files:
# renaming a function that every module calls with `zyl edit`, beside the
# same rename by `sed -i` over the files followed by `zyl check`; and
# `zyl review --files` and `zyl diff --no-tests` of two versions beside one
# `zyl check`. Prints wall times and the ratios.
# Aims: the edit within 1.5x of sed plus check; review and diff within 2.5x.
# Usage: bench/edit.sh [ZYL_EXE] [LINES]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$ROOT/bench/package_bench.sh"
cd "$tmp"
fresh() { rm -rf work && cp -r pkg work; }
# seconds CMD...: wall seconds of one run.
seconds() {
  /usr/bin/time -f "%e" -o "$tmp/t" "$@" >/dev/null 2>&1 || true
  tail -n 1 "$tmp/t"
}
edit_best="" sed_best=""
for k in 1 2 3; do
  fresh
  e=$(seconds sh -c "echo '[{\"op\":\"rename\",\"id\":\"fn:base.util\",\"to\":\"helper\"}]' | '$EXE' edit work")
  fresh
  s=$(seconds sh -c "find work -name '*.zyl' -exec sed -i 's/\\butil(/helper(/g' {} + && '$EXE' check --no-fix work")
  if [ -z "$edit_best" ] || [ "$(echo "$e < $edit_best" | bc -l)" = 1 ]; then edit_best=$e; fi
  if [ -z "$sed_best" ] || [ "$(echo "$s < $sed_best" | bc -l)" = 1 ]; then sed_best=$s; fi
done
printf '%-22s %8.2f s\n' "zyl edit rename" "$edit_best" "sed -i + zyl check" "$sed_best"
printf 'edit / (sed + check): %.2f\n' "$(echo "$edit_best / $sed_best" | bc -l)"
compare "review:review --files pkg pkg2" "diff:diff --no-tests pkg pkg2"
