#!/usr/bin/env bash
# Builds every run case (tests/cases/run) with two compilers and compares
# the executables byte for byte, for each target: the check that a change
# meant to keep the output keeps it.
#
#   bench/same_bytes.sh OLD_ZYL NEW_ZYL [TARGET...]
#
# OLD_ZYL and NEW_ZYL are compiler executables (.native/zyl of two builds);
# both read the runtime and the standard library of this checkout. TARGET
# defaults to x86_64-linux. A case that neither builds passes when both
# print the same. Ends with "N passed, N failed"; the status is 1 when any
# failed. Runs ZYL_JOBS builds at a time (default 2).
set -u
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -lt 2 ]; then
  echo "usage: bench/same_bytes.sh OLD_ZYL NEW_ZYL [TARGET...]" >&2
  exit 2
fi
OLD="$(realpath "$1")" NEW="$(realpath "$2")"
shift 2
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(x86_64-linux)
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export ROOT OLD NEW tmp

# One case for one target: prints "pass" or "fail" with the case's name.
one() {
  local target="$1" zyl="$2" dir name s sets=() line
  dir="$(dirname "$zyl")" name="$(basename "$zyl" .zyl)"
  s="$(mktemp -d "$tmp/c.XXXXXX")"
  if [ -f "$dir/$name.env" ]; then
    while IFS= read -r line || [ -n "$line" ]; do
      case "$line" in "" | -*) ;; *) sets+=("${line//@TMP@/$s}") ;; esac
    done <"$dir/$name.env"
  fi
  for side in old new; do
    local exe="$OLD"
    [ $side = new ] && exe="$NEW"
    mkdir -p "$s/$side"
    # Each compiler keeps one build cache for every case of a target, so
    # the runtime is compiled once per side.
    (cd "$dir" && env "${sets[@]}" ZYL_ROOT="$ROOT" ZYL_CACHE_DIR="$tmp/cache-$side-$target" TMPDIR="$s" HOME="$s" \
      "$exe" build --target "$target" "$name.zyl" -o "$s/$side/exe" >"$s/$side/log" 2>&1
     echo "status $?" >>"$s/$side/log")
  done
  local rel="${zyl#"$ROOT"/tests/cases/}"
  if cmp -s "$s/old/log" "$s/new/log" && { [ ! -e "$s/old/exe" ] && [ ! -e "$s/new/exe" ] ||
      cmp -s "$s/old/exe" "$s/new/exe"; }; then
    echo "pass $target $rel"
  else
    echo "fail $target $rel"
  fi
  rm -rf "$s"
}
export -f one

# Case by case, every target of a case together; ZYL_SAME_LOG names a file
# that gets each result as it comes.
# ZYL_SAME_EVERY=N takes every Nth case only, spread over all folders, for
# a quicker look.
find "$ROOT/tests/cases/run" -name '*.zyl' | sort | awk -v n="${ZYL_SAME_EVERY:-1}" 'NR % n == 0' | while read -r f; do
  for t in "${targets[@]}"; do echo "$t $f"; done
done | xargs -P "${ZYL_JOBS:-2}" -L 1 bash -c 'one "$0" "$1"' | tee "${ZYL_SAME_LOG:-/dev/null}" >"$tmp/results"
grep '^fail' "$tmp/results"
passed="$(grep -c '^pass' "$tmp/results")"
failed="$(grep -c '^fail' "$tmp/results")"
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
