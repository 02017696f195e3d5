#!/usr/bin/env bash
# The collector's growth against Go's, on programs with large heaps: binary
# trees at depths 16 and 18, the access-log analysis of bench/logs (about
# 222,000 addresses counted in a map of texts), the Json document and file
# programs of bench/json.sh, string building and the word count of
# bench/opt, and 300,000 records sorted twice by a key (bench/recsort).
# Each row runs ROUNDS times (default 5) interleaved with its Go twin,
# which prints the same bytes; the table gives the median wall time,
# the median CPU time (user + system) and the largest peak resident size.
# The aim: a peak at most 1.5 times Go's in no more time than Go's.
# Usage: bench/gc_peaks.sh [ZYL_EXE [BEFORE_EXE BEFORE_ROOT]]
# With a second compiler (and the root it reads), its builds get columns of
# their own, so that a change is measured against its base in one run.
# GC=1 adds the collections and the largest heap of each zyl build
# (ZYL_GC_TRACE).
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
BEFORE="${2:-}"
BEFORE_ROOT="${3:-$ROOT}"
ROUNDS="${ROUNDS:-5}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
command -v go >/dev/null || { echo "gc_peaks: needs go"; exit 1; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export ZYL_CACHE_DIR="$tmp/cache"

for d in 16 18; do
  sed "s/^    max_depth := .*/    max_depth := $d/" "$ROOT/bench/opt/trees.zyl" >"$tmp/trees$d.zyl"
done
(cd "$tmp" && cp "$ROOT/bench/opt/trees.go" trees.go && go build -o trees.go.exe trees.go)
awk -f "$ROOT/bench/logs/gen.awk" >"$tmp/log.txt"
cp "$ROOT/bench/logs/logs.zyl" "$tmp/logs.zyl"
(cd "$tmp" && cp "$ROOT/bench/logs/logs.go" logs.go && go build -o logs.go.exe logs.go)
# The Json programs as bench/json.sh writes them (its text, unexpanded).
# shellcheck disable=SC2016
sed -n '/^cat >"\$tmp\/walk.zyl"/,/^} >"\$tmp\/file.go"/p' "$ROOT/bench/json.sh" >"$tmp/json_progs.sh"
# shellcheck disable=SC1091
. "$tmp/json_progs.sh"
if [ ! -s "$tmp/doc.zyl" ] || [ ! -s "$tmp/file.go" ]; then
  echo "gc_peaks: bench/json.sh's programs not found"
  exit 1
fi
(cd "$tmp" && go build -o doc.go.exe doc.go && go build -o file.go.exe file.go)
python3 "$ROOT/bench/json/gen_records.py" 26 "$tmp/data.json"
for n in strbuild wordcount; do
  cp "$ROOT/bench/opt/$n.zyl" "$tmp/$n.zyl"
  (cd "$tmp" && cp "$ROOT/bench/opt/$n.go" "$n.go" && go build -o "$n.go.exe" "$n.go")
done
cp "$ROOT/bench/recsort/recsort.zyl" "$tmp/recsort.zyl"
(cd "$tmp" && cp "$ROOT/bench/recsort/recsort.go" recsort.go && go build -o recsort.go.exe recsort.go)

# name:source:Go's arguments:the arguments of both
rows="trees16:trees16:16: trees18:trees18:18: logs:logs::$tmp/log.txt json_doc:doc::
json_file:file::$tmp/data.json strbuild:strbuild:: wordcount:wordcount:: recsort:recsort::"
for row in $rows; do
  IFS=: read -r name src _ _ <<<"$row"
  "$EXE" build "$tmp/$src.zyl" -o "$tmp/$name.exe"
  [ -n "$BEFORE" ] && ZYL_ROOT="$BEFORE_ROOT" "$BEFORE" build "$tmp/$src.zyl" -o "$tmp/$name.before.exe"
  case "$src" in trees*) src=trees ;; esac
  [ "$src" = "$name" ] || cp "$tmp/$src.go.exe" "$tmp/$name.go.exe"
done

# run WHO CMD...: one run; appends "wall cpu peak_kb" to $tmp/WHO.runs and
# leaves the output in $tmp/WHO.got.
run() {
  local who="$1"
  shift
  /usr/bin/time -f "%e %U %S %M" -o "$tmp/$who.time" "$@" >"$tmp/$who.got"
  awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$tmp/$who.time" >>"$tmp/$who.runs"
}
# summary WHO: "median wall, median cpu, largest peak in MB" of its runs.
summary() {
  sort -n -k1 "$tmp/$1.runs" | awk '{ w[NR] = $1 } END { printf "%s ", w[int((NR + 1) / 2)] }'
  sort -n -k2 "$tmp/$1.runs" | awk '{ c[NR] = $2; if ($3 > p) p = $3 } END { printf "%s %.1f", c[int((NR + 1) / 2)], p / 1024 }'
}

hdr=$(printf '%-10s %20s' program "Go s/cpu/MB")
[ -n "$BEFORE" ] && hdr=$(printf '%s %20s %6s' "$hdr" "before s/cpu/MB" "/Go")
printf '%s %20s %6s %6s\n' "$hdr" "zyl s/cpu/MB" "/Go" "t/Go"
for row in $rows; do
  IFS=: read -r name src goargs args <<<"$row"
  rm -f "$tmp"/go.runs "$tmp"/before.runs "$tmp"/zyl.runs
  for _ in $(seq "$ROUNDS"); do
    # shellcheck disable=SC2086
    run go "$tmp/$name.go.exe" $goargs $args
    if [ -n "$BEFORE" ]; then
      # shellcheck disable=SC2086
      run before "$tmp/$name.before.exe" $args
      cmp -s "$tmp/go.got" "$tmp/before.got" || { echo "$name: the base build prints something else than Go"; exit 1; }
    fi
    # shellcheck disable=SC2086
    run zyl "$tmp/$name.exe" $args
    cmp -s "$tmp/go.got" "$tmp/zyl.got" || { echo "$name: zyl prints something else than Go"; diff "$tmp/go.got" "$tmp/zyl.got" | head; exit 1; }
  done
  read -r gw gc gm <<<"$(summary go)"
  line=$(printf '%-10s %20s' "$name" "$gw/$gc/$gm")
  if [ -n "$BEFORE" ]; then
    read -r bw bc bm <<<"$(summary before)"
    line=$(printf '%s %20s %6s' "$line" "$bw/$bc/$bm" "$(awk -v a="$bm" -v b="$gm" 'BEGIN { printf "%.2f", a / b }')")
  fi
  read -r zw zc zm <<<"$(summary zyl)"
  printf '%s %20s %6s %6s\n' "$line" "$zw/$zc/$zm" "$(awk -v a="$zm" -v b="$gm" 'BEGIN { printf "%.2f", a / b }')" \
    "$(awk -v a="$zw" -v b="$gw" 'BEGIN { printf "%.2f", a / b }')"
done

if [ "${GC:-}" = 1 ]; then
  echo "collections and largest heap (MiB), one run with ZYL_GC_TRACE"
  for row in $rows; do
    IFS=: read -r name _ _ args <<<"$row"
    for who in before zyl; do
      exe="$tmp/$name.exe"
      [ "$who" = before ] && exe="$tmp/$name.before.exe"
      [ -x "$exe" ] || continue
      # shellcheck disable=SC2086
      ZYL_GC_TRACE=1 "$exe" $args 2>&1 >/dev/null | awk -v n="$name" -v w="$who" \
        '/^gc trace:/ { k++; if ($25 > heap) heap = $25 } END { printf "%-10s %-6s %4d %6d\n", n, w, k, heap }'
    done
  done
fi
