#!/usr/bin/env bash
# Runs every ```zyl sample of the user documents (the language card, its core
# and the how-to page) and compares what it prints with the ```output block
# that must follow it. A sample without an output block fails too. The
# examples of the rule catalogue (docs/spec/*.md), which `zyl explain` shows,
# are checked instead: a whole file (a declaration on its first line) checks
# clean, one marked `error=RULE` is refused with that rule; a fragment of a
# body is checked as the body of a `main`.
# Each sample runs in its own scratch folder. Needs ZYL_EXE and ZYL_ROOT.
set -u
ROOT="${ZYL_ROOT:?}"
EXE="${ZYL_EXE:?}"
. "$ROOT/tests/clean_env.sh"
clean_env
# Nor do the samples' places lead to the user's own folders (a trash, a
# package home, a cache): each sample's HOME is its scratch folder.
unset XDG_CACHE_HOME XDG_DATA_HOME XDG_CONFIG_HOME LOCALAPPDATA
DOCS=("$ROOT/docs/language-card-core.md" "$ROOT/docs/language-card.md" "$ROOT/docs/how-to.md")
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failed=0 count=0
# A sample's run still going after this many seconds hangs, as a case's does.
limit=$((${ZYL_CASE_LIMIT:-900} * ${ZYL_TIME_SCALE:-1}))

# split_samples FILE DIR: writes DIR/N.zyl, DIR/N.want and DIR/N.line for
# each sample; a sample without output gets no N.want.
split_samples() {
  awk -v dir="$2" '
    /^```zyl[ \t]*$/ && !inside { inside = "zyl"; n++; start = NR; printf "" > (dir "/" n ".zyl"); print start > (dir "/" n ".line"); close(dir "/" n ".line"); expect = 0; next }
    /^```output[ \t]*$/ && !inside { if (expect) { inside = "out"; printf "" > (dir "/" n ".want") } else { inside = "stray" }; next }
    /^```[ \t]*$/ && inside { if (inside == "zyl") expect = 1; inside = ""; next }
    inside == "zyl" { print > (dir "/" n ".zyl"); next }
    inside == "out" { print > (dir "/" n ".want"); next }
    /^[ \t]*$/ { next }
    { expect = 0 }
  ' "$1"
}

for doc in "${DOCS[@]}"; do
  name="${doc#"$ROOT"/}"
  d="$scratch/$(basename "$doc" .md)"
  mkdir -p "$d"
  split_samples "$doc" "$d"
  for src in "$d"/*.zyl; do
    [ -e "$src" ] || continue
    k="$(basename "$src" .zyl)"
    line="$(cat "$d/$k.line")"
    count=$((count + 1))
    if [ ! -f "$d/$k.want" ]; then
      echo "FAIL $name:$line: the sample has no \`\`\`output block after it"
      failed=1
      continue
    fi
    work="$scratch/run-$(basename "$doc" .md)-$k"
    mkdir -p "$work/tmp"
    cp "$src" "$work/sample.zyl"
    # The build cache too: with XDG_CACHE_HOME set it was the user's own.
    (cd "$work" && env TMPDIR="$work/tmp" HOME="$work" ZYL_CACHE_DIR="$work/cache" ZYL_ROOT="$ROOT" \
      timeout -k 10 "$limit" "$EXE" run sample.zyl >"$work/out" 2>"$work/err" </dev/null)
    status=$?
    if [ "$status" = 124 ]; then
      echo "FAIL $name:$line: the sample still ran after $limit s: stopped as a hang (ZYL_CASE_LIMIT sets the limit)"
      failed=1
      continue
    fi
    diff -u "$d/$k.want" "$work/out" >"$work/diff"
    same=$?
    if [ "$status" != 0 ] || [ "$same" != 0 ]; then
      echo "FAIL $name:$line: the sample prints something else (status $status)"
      sed 's/^/  /' "$work/diff" | head -20
      sed 's/^/  err: /' "$work/err" | head -10
      failed=1
    fi
  done
done
# split_examples FILE DIR: writes DIR/N.zyl, DIR/N.line and, for a block
# marked error=RULE, DIR/N.rule.
split_examples() {
  awk -v dir="$2" '
    /^```zyl/ && !inside { inside = 1; n++; printf "" > (dir "/" n ".zyl"); print NR > (dir "/" n ".line"); close(dir "/" n ".line")
      if (match($0, /error=[a-z_.0-9]+/)) { print substr($0, RSTART + 6, RLENGTH - 6) > (dir "/" n ".rule"); close(dir "/" n ".rule") }
      next }
    /^```/ && inside { inside = 0; next }
    inside { print > (dir "/" n ".zyl") }
  ' "$1"
}

for doc in "$ROOT"/docs/spec/*.md; do
  name="${doc#"$ROOT"/}"
  d="$scratch/spec-$(basename "$doc" .md)"
  mkdir -p "$d"
  split_examples "$doc" "$d"
  for src in "$d"/*.zyl; do
    [ -e "$src" ] || continue
    k="$(basename "$src" .zyl)"
    line="$(cat "$d/$k.line")"
    count=$((count + 1))
    work="$scratch/run-spec-$(basename "$doc" .md)-$k"
    mkdir -p "$work/tmp"
    if grep -Eq '^(pub |@|fn |struct |enum |trait |impl |type |const |use |extern |error )' <(head -n 1 "$src"); then
      cp "$src" "$work/sample.zyl"
      # A library-like example gets a main, which the check asks of a file.
      grep -q '^fn main(' "$src" || printf '\nfn main()\n    print("")\n' >>"$work/sample.zyl"
    else
      { echo 'fn main()'; sed 's/^/    /' "$src"; } >"$work/sample.zyl"
    fi
    (cd "$work" && env -u ZYL_ALLOW TMPDIR="$work/tmp" HOME="$work" ZYL_CACHE_DIR="$work/cache" ZYL_ROOT="$ROOT" \
      timeout -k 10 "$limit" "$EXE" check --no-fix --no-tests sample.zyl >"$work/out" 2>&1 </dev/null)
    status=$?
    if [ -f "$d/$k.rule" ]; then
      rule="$(cat "$d/$k.rule")"
      grep -q "error\[$rule\]" "$work/out" && continue
      echo "FAIL $name:$line: the example marked error=$rule is not refused with $rule (status $status)"
    else
      [ "$status" = 0 ] && continue
      echo "FAIL $name:$line: the example does not check clean (status $status)"
    fi
    sed 's/^/  /' "$work/out" | head -10
    failed=1
  done
done
if [ "$failed" = 0 ]; then echo "doc samples: $count passed"; else echo "doc samples: FAILED"; fi
exit "$failed"
