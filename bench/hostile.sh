#!/usr/bin/env bash
# Hostile inputs: each program is generated at size N, 4N and 16N, its time
# (seconds) and peak memory (KB) printed, then the growth from N to 16N of
# both: linear work stays near 16 (a quadratic one nears 256). The five
# programs: a struct literal with N surplus arguments (check), a function of
# N lines that each name an unknown variable (check), a match of 5N integer
# arms (check), the text of a 6.4N-node chain (run), and `==` on two structs
# nested 2N deep through a List field, each built in a loop as
# `n = Node(kids: [n])` (run).
# Then the tools: N/10 record types each with two optional fields of the next,
# the first a map key, printed and compared (build), 100N characters the language doesn't
# have (check), a line of 15N list elements past a million columns (fmt and
# fix), 2N fixes in one round (fix), N lines that each end in `;` and N
# blocks in braces (check: broken lines and their fixes), a function of 20N
# parameters (prove), a file of 300N lines (perf --explain, check and fix,
# each refused for its length) and a line of N calls each mended by a fix
# (check: the fixes shown).
# Usage: bench/hostile.sh [ZYL_EXE] [N]   (N defaults to 2500)
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ZYL="${1:-$ROOT/.native/zyl}"
N="${2:-2500}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export ZYL_CACHE_DIR="$tmp/cache"

gen_args() { # struct literal with $1 surplus arguments
    printf 'struct P\n    x int\n\nfn main()\n    p := P(x: 1'
    for ((i = 0; i < $1; i++)); do printf ', a%d: %d' "$i" "$i"; done
    printf ')\n    print(p.x)\n'
}
gen_unknown() { # $1 lines naming unknown variables
    printf 'fn main()\n'
    for ((i = 0; i < $1; i++)); do printf '    x%d := y%d\n' "$i" "$i"; done
}
gen_match() { # match of $1 integer arms
    printf 'fn f(n int) int\n    match n\n'
    for ((i = 0; i < $1; i++)); do printf '        %d => %d\n' "$i" "$i"; done
    printf '        _ => -1\n\nfn main()\n    print(f(3))\n'
}
gen_text() { # text of a chain of $1 nodes, built by recursion so that no node is copied
    printf 'struct Node\n    kids List[Node]\n\nfn chain(d int) Node\n    if d == 0\n        return Node(kids: [])\n'
    printf '    Node(kids: [chain(d - 1)])\n\nfn main()\n    print(chain(%d).to_str().len())\n' "$1"
}
gen_eq() { # == on two chains $1 deep through a List field
    printf 'struct Node\n    kids List[Node]\n\nfn chain(d int) Node\n    mut n := Node(kids: [])\n'
    printf '    for i in 0..d\n        n = Node(kids: [n])\n    n\n\n'
    printf 'fn main()\n    a := chain(%d)\n    b := chain(%d)\n    print(a == b)\n' "$1" "$1"
}

gen_types() { # $1 records, each with two optional fields of the next: 2^$1 paths to the last
    for ((i = 0; i < $1; i++)); do printf 'struct T%d\n    a T%d?\n    b T%d?\n\n' "$i" $((i + 1)) $((i + 1)); done
    printf 'struct T%d\n    v int\n\nfn main()\n    mut m := Map[T0, int]()\n' "$1"
    printf '    x := T0(a: none, b: none)\n    m[x] = 1\n    print(m.len())\n    print(x)\n    print(x == x)\n'
}
gen_foreign() { # $1 characters that start no token, on lines of a hundred
    perl -e 'print "fn main()\n", ("    " . "\$" x 50 . "`" x 50 . "\n") x ($ARGV[0] / 100)' "$1"
}
gen_longline() { # one list literal of $1 elements on one line
    perl -e 'print "fn main()\n    xs := [", join(", ", 0..$ARGV[0] - 1), "]\n    print(xs.len())\n"' "$1"
}
gen_fixes() { # $1 calls of print with two arguments, each mended by a fix
    perl -e 'print "fn main()\n"; print "    print($_, \"$_\")\n" for 1..$ARGV[0]' "$1"
}
gen_semis() { # $1 lines that end in `;`, each a broken line with a fix
    perl -e 'print "fn main()\n"; print "    x$_ := $_;\n" for 1..$ARGV[0]' "$1"
}
gen_braces() { # $1 blocks in braces, each an error with a fix
    perl -e 'print "fn main()\n    x := 1\n"; print "    if x == $_ {\n        print($_)\n    }\n" for 1..$ARGV[0]' "$1"
}
gen_params() { # a function of $1 parameters with a contract to prove
    perl -e 'print "fn f(", join(", ", map {"a$_ int"} 0..$ARGV[0] - 1), ") int\n    requires a0 > 0\n"' "$1"
    printf '    ensures result > 0\n    a0\n\nfn main()\n    print(f(1))\n'
}
gen_linefixes() { # one line of $1 calls of a misnamed method, each with a fix
    perl -e 'print "fn main()\n    s := \"ab\"\n    xs := [", join(", ", ("s.length()") x $ARGV[0]), "]\n    print(xs.len())\n"' "$1"
}
gen_lines() { # a program followed by $1 empty lines
    perl -e 'print "fn main()\n    print(1)\n", "\n" x $ARGV[0]' "$1"
}

measure() { # name command size: prints "seconds KB", the best of REPS runs (3)
    local name="$1" cmd="$2" size="$3" f="$tmp/$1_$3.zyl" best="" r
    "gen_$name" "$size" >"$f"
    if [ "$cmd" = run ]; then "$ZYL" build "$f" -o "$tmp/exe" >/dev/null 2>&1 || true; fi
    for ((r = 0; r < ${REPS:-3}; r++)); do
        case "$cmd" in
            run) /usr/bin/time -o "$tmp/t" -f "%e %M" "$tmp/exe" >/dev/null 2>&1 || true ;;
            perf) ZYL_PERF_EXPLAIN=main /usr/bin/time -o "$tmp/t" -f "%e %M" "$ZYL" perf --explain main "$f" >/dev/null 2>&1 || true ;;
            build) /usr/bin/time -o "$tmp/t" -f "%e %M" "$ZYL" build --no-cache "$f" -o "$tmp/exe" >/dev/null 2>&1 || true ;;
            check) /usr/bin/time -o "$tmp/t" -f "%e %M" "$ZYL" check --no-fix "$f" >/dev/null 2>&1 || true ;;
            fix) cp "$f" "$tmp/fixed.zyl"; /usr/bin/time -o "$tmp/t" -f "%e %M" "$ZYL" fix "$tmp/fixed.zyl" >/dev/null 2>&1 || true ;;
            *) /usr/bin/time -o "$tmp/t" -f "%e %M" "$ZYL" "$cmd" "$f" >/dev/null 2>&1 || true ;;
        esac
        best=$( (echo "$best"; tail -1 "$tmp/t") | awk 'NF == 2 && (t == "" || $1 < t) { t = $1; m = $2 } END { print t, m }')
    done
    echo "$best"
}

# ONLY=NAME runs one of them.
run_one() { # name command size
    if [ -n "${ONLY:-}" ] && [ "$ONLY" != "$1" ]; then return; fi
    local a b c
    a=$(measure "$1" "$2" "$3")
    b=$(measure "$1" "$2" $((4 * $3)))
    c=$(measure "$1" "$2" $((16 * $3)))
    printf '%-8s %-6s n=%-8s %8s s %10s KB\n' "$1" "$2" "$3" $a "$1" "$2" $((4 * $3)) $b "$1" "$2" $((16 * $3)) $c
    # Growth from N to 16N: time, and memory above the 5 MB a bare start takes.
    echo "$a $c" | awk -v name="$1" -v cmd="$2" '{
        t = ($1 > 0.005) ? sprintf("%.1f", $3 / $1) : "-"
        m = ($2 > 5000 && $4 > 5000) ? sprintf("%.1f", ($4 - 5000) / ($2 - 5000 > 1 ? $2 - 5000 : 1)) : "-"
        printf "%-8s %-6s growth 16x: time %s, memory %s\n", name, cmd, t, m }'
}

run_one args check "$N"
run_one unknown check "$N"
run_one match check $((5 * N))
run_one text run $((32 * N / 5))
run_one eq run $((2 * N))
run_one types build $((N / 10 > 0 ? N / 10 : 1))
run_one foreign check $((100 * N))
run_one longline fmt $((15 * N))
run_one longline fix $((15 * N))
run_one fixes fix $((2 * N))
run_one semis check "$N"
run_one braces check "$N"
run_one params prove $((20 * N))
run_one lines perf $((300 * N))
run_one lines check $((300 * N))
run_one lines fix $((300 * N))
run_one linefixes check "$N"
