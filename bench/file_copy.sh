#!/usr/bin/env bash
# File throughput: a 100 MB file read whole with `fs.read_bytes` and written
# back with `fs.write_bytes` (which replaces the target through a new file
# beside it), against `cp` copying the same file (cp copies inside the
# kernel with copy_file_range) and `dd` with one 100 MB block (a plain read
# and write from user memory, as the zyl program does). Each is run ROUNDS
# times with its target removed and the dirty pages of earlier runs written
# out first (`sync`), so no run is slowed by another's write-back; the best
# time counts. Prints the times and the ratios (the aim is within 2x of cp).
# Usage: bench/file_copy.sh [ZYL_EXE] [ROUNDS]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
ROUNDS="${2:-5}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

head -c 104857600 /dev/urandom >"$tmp/src.bin"

cat >"$tmp/copy.zyl" <<'ZYL'
fn main() ! fs.IoError
    args := env.args()
    b := fs.read_bytes(args[0])?
    fs.write_bytes(args[1], b)?
    print(b.len())
ZYL

"$EXE" build "$tmp/copy.zyl" -o "$tmp/copy"

# best NAME TARGET CMD...: the best of ROUNDS runs into $secs.
best() {
  local name="$1" target="$2" b=""
  shift 2
  for _ in $(seq "$ROUNDS"); do
    rm -f "$target"
    sync
    local t0="$EPOCHREALTIME"
    "$@" >"$tmp/$name.out"
    secs="$(awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }')"
    if [ -z "$b" ] || awk -v a="$secs" -v b="$b" 'BEGIN { exit !(a < b) }'; then b="$secs"; fi
  done
  secs="$b"
}
best zyl "$tmp/zyl.bin" "$tmp/copy" "$tmp/src.bin" "$tmp/zyl.bin"
zs="$secs"
cmp -s "$tmp/src.bin" "$tmp/zyl.bin" || { echo "file_copy: the zyl copy differs"; exit 1; }
best dd "$tmp/dd.bin" dd if="$tmp/src.bin" of="$tmp/dd.bin" bs=100M status=none
ds="$secs"
best cp "$tmp/cp.bin" cp "$tmp/src.bin" "$tmp/cp.bin"
echo "copying a 100 MB file: $(cat "$tmp/zyl.out") bytes"
echo "  zyl (fs.read_bytes + fs.write_bytes): $zs s"
echo "  cp:                                   $secs s"
echo "  dd bs=100M:                           $ds s"
awk -v a="$zs" -v b="$secs" -v d="$ds" 'BEGIN { printf "  ratio:    %.1fx the time of cp, %.1fx that of dd\n", (b > 0 ? a / b : 0), (d > 0 ? a / d : 0) }'
