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
for src in $(find "$root"/compiler/{host,ast,fix,syntax} -name "*.cpp" | sort); do
    rel=${src#$root/compiler/}
    obj="$dir/obj/${rel//\//_}.o"
    stale=0
    if [ ! -f "$obj" ] || [ ! -f "$obj.d" ]; then
        stale=1
    else
        for dep in $(sed -e 's/^[^:]*://' -e 's/\\$//' "$obj.d"); do
            if [ "$dep" -nt "$obj" ]; then stale=1; break; fi
        done
    fi
    if [ $stale = 1 ]; then
        extra=()
        [ "$rel" = host/num_parse.cpp ] && extra=(-include "$root/tests/fuzz/from_chars_shim.hpp")
        "$cxx" "${flags[@]}" "${extra[@]}" -MMD -MF "$obj.d" -c "$src" -o "$obj"
    fi
    objs+=("$obj")
done
# libFuzzer's own runtime is built against libstdc++.
"$cxx" "${flags[@]}" -fsanitize=fuzzer "$root/tests/fuzz/parse_fuzz.cpp" "${objs[@]}" -Wl,-l:libstdc++.so.6 -o "$dir/parse_fuzz"

# Seeds: every source file of the file cases.
find "$root/tests/cases" -name '*.zyl' -exec cp -n {} "$dir/corpus/" \; 2>/dev/null || true
[ -n "$(ls -A "$dir/corpus")" ] || printf 'fn main()\n    print(1)\n' > "$dir/corpus/seed.zyl"

cd "$dir"
exec ./parse_fuzz -max_total_time="$seconds" -timeout=10 -max_len=4096 -print_final_stats=1 corpus
