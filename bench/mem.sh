#!/usr/bin/env bash
# Peak resident size beside C (gcc -O2, malloc/free) and Go: binary trees at
# depths 16 and 18, string building and the sieve (bench/opt/). Each program
# runs ROUNDS times (default 3) interleaved; the table keeps the largest peak
# of each. The aim: at most 3x C's peak and below Go's.
# Usage: bench/mem.sh [ZYL_EXE [BEFORE_EXE BEFORE_ROOT]]
# With a second compiler (and the root it reads), its builds get a column of
# their own, so that a change is measured against its base in one run.
# GC=1 adds the collector's own view of each zyl build, from one more run
# with its census on: collections, the largest heap and the most found live.
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
BEFORE="${2:-}"
BEFORE_ROOT="${3:-$ROOT}"
ROUNDS="${ROUNDS:-3}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
go_on=false
command -v go >/dev/null && go_on=true

build_zyl() { # SRC OUT [EXE ROOT]
  ZYL_ROOT="${4:-$ZYL_ROOT}" "${3:-$EXE}" build "$1" -o "$2"
}

rows=""
for d in 16 18; do
  sed "s/^    max_depth := .*/    max_depth := $d/" "$ROOT/bench/opt/trees.zyl" >"$tmp/trees$d.zyl"
  rows="$rows trees$d:trees:$d"
done
rows="$rows strbuild:strbuild: sieve:sieve:"
for n in trees strbuild sieve; do
  gcc -O2 -o "$tmp/$n.c.exe" "$ROOT/bench/opt/$n.c"
  if $go_on; then (cd "$tmp" && cp "$ROOT/bench/opt/$n.go" "$n.go" && go build -o "$n.go.exe" "$n.go"); fi
done
for row in $rows; do
  IFS=: read -r name src arg <<<"$row"
  zsrc="$ROOT/bench/opt/$src.zyl"
  [ -n "$arg" ] && zsrc="$tmp/$name.zyl"
  build_zyl "$zsrc" "$tmp/$name.exe"
  [ -n "$BEFORE" ] && build_zyl "$zsrc" "$tmp/$name.before.exe" "$BEFORE" "$BEFORE_ROOT"
done

# peak NAME CMD...: the peak resident KB of one run; its output in $tmp/NAME.got
peak() {
  local name="$1" kb
  shift
  /usr/bin/time -f "%M" -o "$tmp/$name.kb" "$@" >"$tmp/$name.got"
  read -r kb <"$tmp/$name.kb"
  echo "$kb"
}

mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'; }

hdr="program       C MB  Go MB"
[ -n "$BEFORE" ] && hdr="$hdr  before  /C    /Go"
echo "peak resident size, largest of $ROUNDS rounds"
echo "$hdr  zyl MB  /C    /Go"
for row in $rows; do
  IFS=: read -r name src arg <<<"$row"
  c=0 g=0 z=0 b=0
  for _ in $(seq "$ROUNDS"); do
    # shellcheck disable=SC2086
    k=$(peak c "$tmp/$src.c.exe" $arg); [ "$k" -gt "$c" ] && c=$k
    if $go_on; then
      # shellcheck disable=SC2086
      k=$(peak go "$tmp/$src.go.exe" $arg); [ "$k" -gt "$g" ] && g=$k
      cmp -s "$tmp/c.got" "$tmp/go.got" || { echo "$name: Go prints something else than C"; exit 1; }
    fi
    if [ -n "$BEFORE" ]; then
      k=$(peak before "$tmp/$name.before.exe"); [ "$k" -gt "$b" ] && b=$k
      cmp -s "$tmp/c.got" "$tmp/before.got" || { echo "$name: the base build prints something else than C"; exit 1; }
    fi
    k=$(peak zyl "$tmp/$name.exe"); [ "$k" -gt "$z" ] && z=$k
    cmp -s "$tmp/c.got" "$tmp/zyl.got" || { echo "$name: zyl prints something else than C"; diff "$tmp/c.got" "$tmp/zyl.got" | head; exit 1; }
  done
  line=$(printf '%-10s %6s %6s' "$name" "$(mb "$c")" "$(mb "$g")")
  [ -n "$BEFORE" ] && line=$(printf '%s %7s %5s %5s' "$line" "$(mb "$b")" "$(ratio "$b" "$c")" "$(ratio "$b" "$g")")
  verdict=""
  { [ "$z" -gt $((3 * c)) ] || { $go_on && [ "$z" -ge "$g" ]; }; } && verdict="  (misses the aim)"
  printf '%s %7s %5s %5s%s\n' "$line" "$(mb "$z")" "$(ratio "$z" "$c")" "$(ratio "$z" "$g")" "$verdict"
done

# The census line of each collection: the heap's size, then each kind's
# marked bytes; their sum is what the collection found live.
if [ "${GC:-}" = 1 ]; then
  echo "collector (one run with ZYL_GC_STATS): collections, largest heap, most live, in MB"
  for row in $rows; do
    IFS=: read -r name _ _ <<<"$row"
    ZYL_GC_STATS=1 "$tmp/$name.exe" 2>"$tmp/$name.census" >/dev/null
    awk -v n="$name" '/^gc census: heap / {
        k++; if ($4 > heap) heap = $4
        live = 0
        for (i = 1; i <= NF; i++) if ($i ~ /^[0-9]+$/ && $(i - 1) ~ /^[0-9]+$/ && $(i - 2) == "kind") live += $i
        if (live > most) most = live
      }
      END { printf "%-10s %4d %6d %6d\n", n, k, heap, most }' "$tmp/$name.census"
  done
fi
