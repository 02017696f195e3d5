#!/usr/bin/env bash
# Hash flooding: a map and a set filled with N keys made to collide under
# the unkeyed hashes, then looked up, beside the same work on N random
# keys, for int keys (i times the inverse of the word hash's multiplier,
# its first fold undone: all share slot 0) and 8-byte keys (the string
# hash's steps undone from small targets: all land in the lowest slots).
# With the hashes keyed by a seed of the process both kinds take about the
# time of random keys; unkeyed, the colliding ones are quadratic.
# Go's map runs the same keys (generated the same way) when go is on PATH.
# BEFORE_EXE (with BEFORE_ROOT, its checkout) names a zyl built before the
# seed: it runs at N_BEFORE keys only (default 40,000), as it is quadratic.
# Usage: bench/map_flood.sh [ZYL_EXE] [N]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
N="${2:-1000000}"
N_BEFORE="${N_BEFORE:-40000}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# The program for one key kind (int, text), key set (hostile, random) and
# size, written to $tmp/NAME.zyl.
write_zyl() {
  local name="$1" kind="$2" keys="$3" n="$4"
  cat >"$tmp/$name.zyl" <<ZYL
fn k() int
    -7046029254386353131

fn k_inv() int
    -1018231460777725123

fn fold(x int, s int) int
    x.bit_xor(x.shr(s))

fn unfold(y int, s int, top int) int
    mut x := y
    if top == 1
        x = y.bit_or(1.shl(63))
    for _ in 0..64 / s + 2
        x = y.bit_xor(x.shr(s))
    x

# The 8-byte chunks whose unkeyed string hash is t.
fn chunks_for(t int, mut out List[int])
    for high in 0..2
        h5 := t.bit_or(high.shl(62))
        for a in 0..2
            h4 := unfold(h5, 29, a)
            if fold(h4, 29) != h5
                continue
            h3 := h4.wrapping_mul(k_inv())
            if h3 < 0
                continue
            for b in 0..2
                h2 := unfold(h3, 32, b)
                if fold(h2, 32) == h3
                    out.push(h2.wrapping_mul(k_inv()).bit_xor(8))

fn words(n int, hostile bool, text bool) List[int]
    mut out := List[int]()
    mut x := 88172645463325252
    mut t := 0
    while out.len() < n
        if not hostile
            x = x.bit_xor(x.shl(13))
            x = x.bit_xor(x.shr(7).bit_and(144115188075855871))
            x = x.bit_xor(x.shl(17))
            out.push(x)
        elif text
            chunks_for(t, mut out)
            t += 1
        else
            y := out.len().wrapping_mul(k_inv())
            out.push(y.bit_xor(y.shr(32).bit_and(4294967295)))
    while out.len() > n
        out.pop()
    out

fn bytes_of(c int) bytes
    mut b := List[u8]()
    for i in 0..8
        b.push(c.shr(8 * i).bit_and(255).to_u8())
    bytes.from_list(b)

fn main()
    n := $n
    ws := words(n, "$keys" == "hostile", "$kind" == "text")
    mut found := 0
    if "$kind" == "text"
        mut m := Map[bytes, int]()
        mut s := Set[bytes]()
        for i in 0..n
            key := bytes_of(ws[i])
            m[key] = i
            s.add(key)
        for i in 0..n
            key := bytes_of(ws[i])
            if m.contains(key) and s.contains(key)
                found += 1
    else
        mut m := Map[int, int]()
        mut s := Set[int]()
        for i in 0..n
            m[ws[i]] = i
            s.add(ws[i])
        for i in 0..n
            if m.contains(ws[i]) and s.contains(ws[i])
                found += 1
    print(found)
ZYL
}

# The same in Go: kind, keys and n from the command line.
cat >"$tmp/flood.go" <<'GO'
package main

import (
	"encoding/binary"
	"fmt"
	"os"
	"strconv"
)

const kInv = 0xF1DE83E19937733D

func fold(x int64, s uint) int64 { return x ^ (x >> s) }

func unfold(y int64, s uint, top int) int64 {
	x := y
	if top == 1 {
		x = y | -1<<63
	}
	for i := 0; i < 64/int(s)+2; i++ {
		x = y ^ (x >> s)
	}
	return x
}

func chunksFor(t int64, out []int64) []int64 {
	for high := int64(0); high < 2; high++ {
		h5 := t | high<<62
		for a := 0; a < 2; a++ {
			h4 := unfold(h5, 29, a)
			if fold(h4, 29) != h5 {
				continue
			}
			h3 := int64(uint64(h4) * kInv)
			if h3 < 0 {
				continue
			}
			for b := 0; b < 2; b++ {
				h2 := unfold(h3, 32, b)
				if fold(h2, 32) == h3 {
					out = append(out, int64(uint64(h2)*kInv)^8)
				}
			}
		}
	}
	return out
}

func words(n int, hostile, text bool) []int64 {
	out := make([]int64, 0, n+8)
	x := uint64(88172645463325252)
	t := int64(0)
	for len(out) < n {
		switch {
		case !hostile:
			x ^= x << 13
			x ^= x >> 7
			x ^= x << 17
			out = append(out, int64(x))
		case text:
			out = chunksFor(t, out)
			t++
		default:
			y := uint64(len(out)) * kInv
			out = append(out, int64(y^(y>>32)))
		}
	}
	return out[:n]
}

func key(c int64) string {
	var b [8]byte
	binary.LittleEndian.PutUint64(b[:], uint64(c))
	return string(b[:])
}

func main() {
	n, _ := strconv.Atoi(os.Args[3])
	ws := words(n, os.Args[2] == "hostile", os.Args[1] == "text")
	found := 0
	if os.Args[1] == "text" {
		m := map[string]int{}
		s := map[string]struct{}{}
		for i := 0; i < n; i++ {
			k := key(ws[i])
			m[k] = i
			s[k] = struct{}{}
		}
		for i := 0; i < n; i++ {
			k := key(ws[i])
			_, a := m[k]
			_, b := s[k]
			if a && b {
				found++
			}
		}
	} else {
		m := map[int64]int{}
		s := map[int64]struct{}{}
		for i := 0; i < n; i++ {
			m[ws[i]] = i
			s[ws[i]] = struct{}{}
		}
		for i := 0; i < n; i++ {
			_, a := m[ws[i]]
			_, b := s[ws[i]]
			if a && b {
				found++
			}
		}
	}
	fmt.Println(found)
}
GO
have_go=0
if command -v go >/dev/null 2>&1 && (cd "$tmp" && GOFLAGS= go build -o flood_go flood.go) 2>/dev/null; then
  have_go=1
fi

. "$ROOT/bench/measure.sh"
# best of three wall times of CMD..., checked to find all n keys.
run() {
  local n="$1"
  shift
  best3 run "$@"
  if [ "$(cat "$out")" != "$n" ]; then
    echo "map_flood: $* found $(cat "$out") of $n keys" >&2
    exit 1
  fi
  printf '%8s' "$best_s"
}

sizes="$N_BEFORE"
[ "$N" != "$N_BEFORE" ] && sizes="$sizes $N"
echo "map_flood: N keys into a map and a set, then each looked up in both; best of 3 wall seconds"
printf '%-6s %-8s %9s %8s %8s %8s\n' kind keys N zyl go before
for n in $sizes; do
  for kind in int text; do
    for keys in hostile random; do
      name="$kind-$keys-$n"
      write_zyl "$name" "$kind" "$keys" "$n"
      "$EXE" build "$tmp/$name.zyl" -o "$tmp/$name"
      printf '%-6s %-8s %9s ' "$kind" "$keys" "$n"
      run "$n" "$tmp/$name"
      if [ "$have_go" = 1 ]; then run "$n" "$tmp/flood_go" "$kind" "$keys" "$n"; else printf '%8s' -; fi
      if [ -n "${BEFORE_EXE:-}" ] && [ "$n" = "$N_BEFORE" ]; then
        ZYL_ROOT="${BEFORE_ROOT:?BEFORE_ROOT names the checkout of BEFORE_EXE}" "$BEFORE_EXE" build "$tmp/$name.zyl" -o "$tmp/$name.before"
        run "$n" "$tmp/$name.before"
      else
        printf '%8s' -
      fi
      echo
    done
  done
done
