#!/usr/bin/env bash
# The x86-64 machine-code kernels (zip, axpy, sum, escape-time) on 10^7
# doubles beside the same loops in C (gcc -O2 -mavx2 -ffp-contract=off), in
# one run; prints each kernel's time, the loop's and their ratio. The kernel
# bytes come from the compiler's own emitters, through the built libraries.
# The AArch64 kernels are checked for results only (tests/unit/a64).
# Usage: bench/kernels.sh
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/.native/build"
[ -f "$BUILD/compiler/x64/libzyl_x64.a" ] || "$ROOT/zyl" help >/dev/null
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
libs=()
for m in x64 obj codegen mir stdfn ast rules host; do libs+=("$BUILD/compiler/$m/libzyl_$m.a"); done
c++ -std=c++20 -O1 -I"$ROOT/compiler" "$ROOT/bench/kernels/dump.cpp" -Wl,--start-group "${libs[@]}" -Wl,--end-group \
  -o "$tmp/dump"
"$tmp/dump" "$tmp/kernels.bin" >"$tmp/offsets"
gcc -O2 -mavx2 -ffp-contract=off "$ROOT/bench/kernels/driver.c" -o "$tmp/driver"
# shellcheck disable=SC2046
"$tmp/driver" "$tmp/kernels.bin" $(awk '{print $2}' "$tmp/offsets")
