#!/bin/bash
# Builds the front-end fuzz target with clang's libFuzzer and AddressSanitizer
# and runs it on a corpus seeded from the file cases.
#   tests/fuzz/run.sh [SECONDS]      (default 60)
# FUZZ_DIR sets the work folder (default .native/fuzz under the checkout);
# crashes are written there as crash-*, and the corpus grows in corpus/.
# Needs clang with libFuzzer and libc++ (Debian: clang, libc++-14-dev,
# libc++abi-14-dev); clang rejects the compiler's headers with libstdc++.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-60}
dir=${FUZZ_DIR:-$root/.native/fuzz}
mkdir -p "$dir/obj" "$dir/corpus"

cxx=${CLANGXX:-clang++}
flags=(-std=c++20 -stdlib=libc++ -O1 -g -fsanitize=fuzzer-no-link,address -I"$root/compiler")
objs=()
for src in "$root"/compiler/{host,ast,fix,syntax}/*.cpp; do
    rel=${src#$root/compiler/}
    obj="$dir/obj/${rel//\//_}.o"
    if [ ! -f "$obj" ] || [ "$src" -nt "$obj" ] || [ -n "$(find "$root/compiler" -name '*.hpp' -newer "$obj" -print -quit)" ]; then
        extra=()
        [ "$rel" = host/num_parse.cpp ] && extra=(-include "$root/tests/fuzz/from_chars_shim.hpp")
        "$cxx" "${flags[@]}" "${extra[@]}" -c "$src" -o "$obj"
    fi
    objs+=("$obj")
done
"$cxx" "${flags[@]}" -fsanitize=fuzzer "$root/tests/fuzz/parse_fuzz.cpp" "${objs[@]}" -o "$dir/parse_fuzz"

# Seeds: every source file of the file cases.
find "$root/tests/cases" -name '*.zyl' -exec cp -n {} "$dir/corpus/" \; 2>/dev/null || true
[ -n "$(ls -A "$dir/corpus")" ] || printf 'fn main()\n    print(1)\n' > "$dir/corpus/seed.zyl"

cd "$dir"
exec ./parse_fuzz -max_total_time="$seconds" -timeout=10 -max_len=4096 -print_final_stats=1 corpus
