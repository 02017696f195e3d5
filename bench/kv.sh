#!/usr/bin/env bash
# std.kv: N sets of distinct keys, N sets of one key, N sets and N removals,
# and N sets then a reopen, for N and 4N: the store file's size and the best
# of three times of each run. A store whose cost is linear takes about 4x
# the time at 4N (one that wrote the whole file at every change took 16x).
# Every change syncs the file, so a store on a disk is bound by the disk:
# keep TMPDIR on a tmpfs to see the store's own cost.
# Usage: bench/kv.sh [ZYL_EXE] [N]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
N="${2:-2000}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export ZYL_CACHE_DIR="$tmp/cache"

cat >"$tmp/kv.zyl" <<'ZYL'
# args: kind (keys, one, removals, reopen), count, store path
fn main() ! fs.IoError | kv.KvError
    args := env.args()
    n := args[1].to_int() else 0
    mut s := kv.open(args[2])?
    if args[0] == "keys" or args[0] == "removals" or args[0] == "reopen"
        for i in 0..n
            s.set("key {i}", "the value of key {i}")?
    if args[0] == "one"
        for i in 0..n
            s.set("key", "the value {i}")?
    if args[0] == "removals"
        for i in 0..n
            s.delete("key {i}")?
    t0 := time.now_ms()
    again := kv.open(args[2])?
    if args[0] == "reopen"
        print("reopen {time.now_ms() - t0} ms")
    print(again.len())
ZYL
"$EXE" build "$tmp/kv.zyl" -o "$tmp/kv" >/dev/null

# row KIND COUNT: the store file's size and the best of three seconds.
row() {
  local best=""
  for _ in 1 2 3; do
    rm -f "$tmp/s.kv" "$tmp/s.kv.tmp"
    local t0="$EPOCHREALTIME"
    "$tmp/kv" "$1" "$2" "$tmp/s.kv" >/dev/null
    local secs
    secs="$(awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }')"
    if [ -z "$best" ] || awk -v a="$secs" -v b="$best" 'BEGIN { exit !(a < b) }'; then best="$secs"; fi
  done
  printf '%s\t%s\t%s\t%s\n' "$1" "$2" "$(stat -c %s "$tmp/s.kv" 2>/dev/null || echo 0)" "$best"
}

echo -e "kind\tN\tfile bytes\tbest s"
for kind in keys one removals reopen; do
  a="$(row "$kind" "$N")"
  b="$(row "$kind" "$((N * 4))")"
  echo "$a"
  echo "$b"
  awk -v a="$(echo "$a" | cut -f4)" -v b="$(echo "$b" | cut -f4)" -v k="$kind" \
    'BEGIN { printf "  %s: 4N takes %.1fx the time of N (linear: about 4)\n", k, (a > 0 ? b / a : 0) }'
done
