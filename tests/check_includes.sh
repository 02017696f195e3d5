#!/usr/bin/env bash
# Checks the library graph: every `#include "x/..."` in compiler/<module>/
# names the module itself or one it depends on, directly or through its
# DEPS (compiler/<module>/CMakeLists.txt); every include in tests/unit/<area>/
# names a module the area links (AREA_<area> in tests/CMakeLists.txt) or one
# of theirs. An include against the flow fails here even when the link
# happens to succeed. Prints each offending line; status 1 if there is one.
set -u
ROOT="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cd "$ROOT" || exit 2

declare -A deps=() closure=()

# The words of a CMake call `NAME(...)` in a file, the call joined onto one line.
call_words() {
  tr '\n' ' ' <"$2" | grep -o "$1([^)]*)" | sed "s/^$1(//; s/)\$//"
}

for f in compiler/*/CMakeLists.txt; do
  dir="$(basename "$(dirname "$f")")"
  words="$(call_words zyl_module "$f")"
  [ -n "$words" ] || continue
  read -r name rest <<<"$words"
  if [ "$name" != "$dir" ]; then
    echo "$f: declares module $name; a module is named after its folder"
    exit 1
  fi
  # The words after DEPS, up to the next keyword (COLD, COLD_DIRS).
  mode= list=
  for w in $rest; do
    case "$w" in
      DEPS) mode=deps ;;
      COLD | COLD_DIRS | UNITY_ALONE) mode= ;;
      *) [ "$mode" = deps ] && list="$list $w" ;;
    esac
  done
  deps[$name]="$list"
done

# The module and everything it reaches through DEPS.
reach() {
  local m="$1"
  [ -n "${closure[$m]+x}" ] && return
  closure[$m]="$m"
  local d all="$m"
  for d in ${deps[$m]:-}; do
    if [ -z "${deps[$d]+x}" ]; then
      echo "compiler/$m/CMakeLists.txt: depends on $d, which is not a module" >&2
      continue
    fi
    reach "$d"
    all="$all ${closure[$d]}"
  done
  closure[$m]="$(printf '%s\n' $all | sort -u | tr '\n' ' ')"
}
for m in "${!deps[@]}"; do reach "$m"; done

bad=0
# check FILES_ROOT WHO ALLOWED: every quoted include with a folder under
# FILES_ROOT must name a module in ALLOWED.
check() {
  local where="$1" who="$2" allowed=" $3 "
  local file line target
  while IFS=: read -r file line target; do
    target="${target#*\"}"
    target="${target%%\"*}"
    local m="${target%%/*}"
    if [ -z "${deps[$m]+x}" ]; then
      echo "$file:$line: includes $target; $m is not a module (no zyl_module in compiler/$m/CMakeLists.txt)"
      bad=1
    elif [[ "$allowed" != *" $m "* ]]; then
      echo "$file:$line: includes $target, but $who does not depend on $m"
      bad=1
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[a-z0-9_]+/' "$where" \
             --include='*.cpp' --include='*.hpp' --include='*.h' --include='*.inc' --include='*.def')
}

for m in "${!deps[@]}"; do
  check "compiler/$m" "module $m" "${closure[$m]}"
done

for dir in tests/unit/*/; do
  area="$(basename "$dir")"
  list="$(call_words set tests/CMakeLists.txt | grep "^AREA_$area " | sed "s/^AREA_$area //")"
  if [ -z "$list" ]; then
    echo "tests/unit/$area: no AREA_$area in tests/CMakeLists.txt"
    bad=1
    continue
  fi
  allowed=""
  for m in $list; do
    if [ -z "${deps[$m]+x}" ]; then
      echo "tests/CMakeLists.txt: AREA_$area links $m, which is not a module"
      bad=1
      continue
    fi
    allowed="$allowed ${closure[$m]}"
  done
  check "tests/unit/$area" "test area $area" "$allowed"
done

# A switch word written as a literal is turned into its row at compile time,
# by a constructor that switch_words.hpp defines: a file that names one
# without that header builds only when its unity batch happens to include
# the header before it.
for f in $(grep -rlE '(on|off)\("[a-z0-9]+"\)' compiler --include='*.cpp'); do
  grep -q '"mir/opt/switch_words.hpp"' "$f" && continue
  echo "$f: names a switch word without including mir/opt/switch_words.hpp"
  bad=1
done

[ "$bad" = 0 ] && echo "includes: every include follows the module graph"
exit "$bad"
