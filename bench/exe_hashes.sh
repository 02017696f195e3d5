#!/usr/bin/env bash
# Builds every run case (tests/cases/run) with one compiler and prints a
# line per case and target: the target, the case, the hash of the
# executable ("none" when it didn't build) and the hash of what the build
# printed. Two such lists, kept from before and after a change meant to
# keep the output, compare with diff; unlike same_bytes.sh the old
# compiler builds only once.
#
#   bench/exe_hashes.sh ZYL [TARGET...] >LIST
#
# TARGET defaults to x86_64-linux. ZYL_SAME_EVERY=N takes every Nth case
# only. Runs ZYL_JOBS builds at a time (default 2).
set -u
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -lt 1 ]; then
  echo "usage: bench/exe_hashes.sh ZYL [TARGET...]" >&2
  exit 2
fi
ZYL="$(realpath "$1")"
shift
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(x86_64-linux)
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export ROOT ZYL tmp

one() {
  local target="$1" zyl="$2" dir name s sets=() line exe
  dir="$(dirname "$zyl")" name="$(basename "$zyl" .zyl)"
  s="$(mktemp -d "$tmp/c.XXXXXX")"
  if [ -f "$dir/$name.env" ]; then
    while IFS= read -r line || [ -n "$line" ]; do
      case "$line" in "" | -*) ;; *) sets+=("${line//@TMP@/$s}") ;; esac
    done <"$dir/$name.env"
  fi
  # One build cache per target, so the runtime is compiled once.
  (cd "$dir" && env "${sets[@]}" ZYL_ROOT="$ROOT" ZYL_CACHE_DIR="$tmp/cache-$target" TMPDIR="$s" HOME="$s" \
    "$ZYL" build --target "$target" "$name.zyl" -o "$s/exe" >"$s/log" 2>&1
   echo "status $?" >>"$s/log")
  exe=none
  [ -e "$s/exe" ] && exe="$(sha256sum <"$s/exe" | cut -c1-16)"
  sed "s|$s|@S@|g" "$s/log" >"$s/log2"
  echo "$target ${zyl#"$ROOT"/tests/cases/} $exe $(sha256sum <"$s/log2" | cut -c1-16)"
  rm -rf "$s"
}
export -f one

find "$ROOT/tests/cases/run" -name '*.zyl' | sort | awk -v n="${ZYL_SAME_EVERY:-1}" 'NR % n == 0' | while read -r f; do
  for t in "${targets[@]}"; do echo "$t $f"; done
done | xargs -P "${ZYL_JOBS:-2}" -L 1 bash -c 'one "$0" "$1"' | LC_ALL=C sort
