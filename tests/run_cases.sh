#!/usr/bin/env bash
# Runs the file-based cases under tests/cases/<area>/.
#
# A case is NAME.cmd (the arguments of one run, as shell words) or NAME.zyl
# (an input file run with the area's _cmd, where {} stands for the file).
# Expected results sit beside it: NAME.out, NAME.err (missing means empty)
# and NAME.status (missing means 0); NAME.in is fed to standard input. NAME.env
# holds extra VAR=VALUE lines; a line "-VAR" unsets VAR. NAME.pipe holds a reader command: standard output
# then goes non-blocking into a pipe to it. NAME.sink holds a path that standard
# output is written to instead (/dev/full shows what a failed write does).
# Runs happen inside the case's folder. In an area with a file _fixed, each
# NAME.zyl runs on a copy in a scratch folder, and the copy's text after the
# run follows the standard output (so `fix {}` shows the fixed source).
# ZYL_UPDATE=1 rewrites the expected files from the current output.
# Arguments, when given, are area names to run.
# tests/cases/codegen holds MIR programs (NAME.mir) run by test_codegen, not here.
set -u
ROOT="${ZYL_ROOT:?}"
EXE="$(cd "$(dirname "${ZYL_EXE:?}")" && pwd)/$(basename "$ZYL_EXE")"
CASES="$ROOT/tests/cases"
pass=0
fail=0
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

run_case() {
  local dir="$1" name="$2" args="$3" work="${4:-$1}"
  local unset=() sets=()
  if [ -f "$dir/$name.env" ]; then
    while IFS= read -r line || [ -n "$line" ]; do
      [ -z "$line" ] && continue
      case "$line" in
        -*) unset+=(-u "${line#-}") ;;
        *) sets+=("${line//@ROOT@/$ROOT}") ;;
      esac
    done <"$dir/$name.env"
  fi
  case " ${unset[*]} " in *" ZYL_ROOT "*) ;; *) sets=("ZYL_ROOT=$ROOT" "${sets[@]}") ;; esac
  local envs=(env "${unset[@]}" "${sets[@]}")
  local status
  if [ -f "$dir/$name.pipe" ]; then
    # Standard output goes, made non-blocking, into a pipe to the reader
    # command of NAME.pipe; what the reader prints is the case's output.
    local reader
    reader="$(cat "$dir/$name.pipe")"
    (cd "$work" && eval "set -- $args" &&
      "${envs[@]}" perl -e 'use Fcntl; fcntl(STDOUT, F_SETFL, fcntl(STDOUT, F_GETFL, 0) | O_NONBLOCK); exec @ARGV' \
        "$EXE" "$@" 2>"$tmp/err" </dev/null | sh -c "$reader" >"$tmp/out"
      exit "${PIPESTATUS[0]}")
  elif [ -f "$dir/$name.sink" ]; then
    local sink
    sink="$(cat "$dir/$name.sink")"
    : >"$tmp/out"
    (cd "$work" && eval "set -- $args" && "${envs[@]}" "$EXE" "$@" >"$sink" 2>"$tmp/err" </dev/null)
  else
    # NAME.in, when present, is the run's standard input.
    local input=/dev/null
    [ -f "$dir/$name.in" ] && input="$dir/$name.in"
    (cd "$work" && eval "set -- $args" && "${envs[@]}" "$EXE" "$@" >"$tmp/out" 2>"$tmp/err" <"$input")
  fi
  status=$?
  [ "$work" != "$dir" ] && cat "$work/$name.zyl" >>"$tmp/out"
  echo "$status" >"$tmp/status"
  if [ "${ZYL_UPDATE:-}" = 1 ]; then
    if [ -s "$tmp/out" ]; then cp "$tmp/out" "$dir/$name.out"; else rm -f "$dir/$name.out"; fi
    if [ -s "$tmp/err" ]; then cp "$tmp/err" "$dir/$name.err"; else rm -f "$dir/$name.err"; fi
    if [ "$status" != 0 ]; then echo "$status" >"$dir/$name.status"; else rm -f "$dir/$name.status"; fi
    pass=$((pass + 1))
    return
  fi
  local ok=1 want
  for part in out err; do
    if [ -f "$dir/$name.$part" ]; then want="$dir/$name.$part"; else want=/dev/null; fi
    if ! cmp -s "$want" "$tmp/$part"; then
      ok=0
      echo "--- $dir/$name: std$part differs"
      diff "$want" "$tmp/$part" | head -n 20
    fi
  done
  want=0
  [ -f "$dir/$name.status" ] && want="$(cat "$dir/$name.status")"
  if [ "$want" != "$status" ]; then
    ok=0
    echo "--- $dir/$name: status $status, expected $want"
  fi
  if [ "$ok" = 1 ]; then pass=$((pass + 1)); else fail=$((fail + 1)); fi
}

areas=("$@")
if [ ${#areas[@]} -eq 0 ]; then
  for d in "$CASES"/*/; do [ -d "$d" ] && areas+=("$(basename "$d")"); done
fi
for area in "${areas[@]}"; do
  if [ ! -d "$CASES/$area" ]; then
    echo "run_cases: no case area $area under $CASES"
    exit 1
  fi
done
run_area() {
  local area="$1" dir="$CASES/$1" f name
  for f in "$dir"/*.cmd; do
    [ -f "$f" ] || continue
    name="$(basename "$f" .cmd)"
    run_case "$dir" "$name" "$(cat "$f")"
  done
  if [ -f "$dir/_cmd" ]; then
    for f in "$dir"/*.zyl; do
      [ -f "$f" ] || continue
      name="$(basename "$f" .zyl)"
      [ -f "$dir/$name.cmd" ] && continue
      if [ -f "$dir/_fixed" ]; then
        rm -rf "$tmp/work" && mkdir "$tmp/work" && cp "$f" "$tmp/work/"
        run_case "$dir" "$name" "$(sed "s|{}|$name.zyl|g" "$dir/_cmd")" "$tmp/work"
        continue
      fi
      run_case "$dir" "$name" "$(sed "s|{}|$name.zyl|g" "$dir/_cmd")"
    done
  fi
}

for area in "${areas[@]}"; do
  run_area "$area"
  # Programs must behave the same with the lowering's and the back end's
  # optimisation switches off: every word of the pass table that keeps output.
  if [ "$area" = run ] && [ -z "${ZYL_OPT_OFF+set}" ] && [ "${ZYL_UPDATE:-}" != 1 ]; then
    if ! all_off="$("$EXE" mir --switches)" || [ -z "$all_off" ]; then
      echo "run_cases: \`zyl mir --switches\` gave no switch words"
      exit 1
    fi
    ZYL_OPT_OFF="$all_off" run_area run
    # And with a collection every few KiB of allocation.
    ZYL_GC_STRESS=1 run_area run
  fi
done
echo "cases: $pass passed, $fail failed"
# A run that found no case tested nothing.
if [ $((pass + fail)) = 0 ]; then
  echo "cases: none ran"
  exit 1
fi
[ "$fail" = 0 ]
