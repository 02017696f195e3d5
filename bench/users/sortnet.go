// Sorting networks checked by the 0-1 principle: every input of 0s and 1s
// runs through the network 64 at a time, one bit of a word per input, each
// comparator an and and an or of two wires. Batcher's odd-even merge sort,
// the bitonic sorter, odd-even transposition and bubble networks are
// checked, their depths found by layering; a bubble network with random
// comparators mixed in is pruned greedily to the comparators it needs, and
// networks with one comparator taken out say how many inputs they fail.
package main

import (
	"fmt"
	"os"
	"strconv"
)

type rng struct{ s int }

func (r *rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s / 16) % n
}

type comp struct{ a, b int }

func popcount(x uint64) int {
	n := 0
	for x != 0 {
		x &= x - 1
		n++
	}
	return n
}

// failures counts the 0-1 inputs the network leaves unsorted; with stop, it
// stops at the first block of 64 that has one.
func failures(net []comp, n int, stop bool, w []uint64) int {
	low := []uint64{0xAAAAAAAAAAAAAAAA, 0xCCCCCCCCCCCCCCCC, 0xF0F0F0F0F0F0F0F0, 0xFF00FF00FF00FF00, 0xFFFF0000FFFF0000, 0xFFFFFFFF00000000}
	blocks := 1
	if n > 6 {
		blocks = 1 << (n - 6)
	}
	bad := 0
	for blk := 0; blk < blocks; blk++ {
		for i := 0; i < n; i++ {
			if i < 6 {
				w[i] = low[i]
			} else if blk>>(i-6)&1 == 1 {
				w[i] = ^uint64(0)
			} else {
				w[i] = 0
			}
		}
		for _, c := range net {
			x, y := w[c.a], w[c.b]
			w[c.a], w[c.b] = x&y, x|y
		}
		var wrong uint64
		for i := 0; i+1 < n; i++ {
			wrong |= w[i] &^ w[i+1]
		}
		if n < 6 {
			wrong &= (1 << (1 << n)) - 1
		}
		if wrong != 0 {
			bad += popcount(wrong)
			if stop {
				return bad
			}
		}
	}
	return bad
}

func depth(net []comp, n int) int {
	level := make([]int, n)
	d := 0
	for _, c := range net {
		l := level[c.a]
		if level[c.b] > l {
			l = level[c.b]
		}
		l++
		level[c.a], level[c.b] = l, l
		if l > d {
			d = l
		}
	}
	return d
}

func batcher(lo, n int, net []comp) []comp {
	if n <= 1 {
		return net
	}
	m := n / 2
	net = batcher(lo, m, net)
	net = batcher(lo+m, m, net)
	return merge(lo, n, 1, net)
}

func merge(lo, n, r int, net []comp) []comp {
	step := r * 2
	if step >= n {
		return append(net, comp{lo, lo + r})
	}
	net = merge(lo, n, step, net)
	net = merge(lo+r, n, step, net)
	for i := lo + r; i+r < lo+n; i += step {
		net = append(net, comp{i, i + r})
	}
	return net
}

func bitonic(n int) []comp {
	var net []comp
	for k := 2; k <= n; k *= 2 {
		for j := k / 2; j > 0; j /= 2 {
			for i := 0; i < n; i++ {
				l := i ^ j
				if l > i {
					if i&k == 0 {
						net = append(net, comp{i, l})
					} else {
						net = append(net, comp{l, i})
					}
				}
			}
		}
	}
	return net
}

func transposition(n int) []comp {
	var net []comp
	for round := 0; round < n; round++ {
		for i := round % 2; i+1 < n; i += 2 {
			net = append(net, comp{i, i + 1})
		}
	}
	return net
}

func bubble(n int) []comp {
	var net []comp
	for top := n - 1; top > 0; top-- {
		for i := 0; i < top; i++ {
			net = append(net, comp{i, i + 1})
		}
	}
	return net
}

func main() {
	n := 20
	if len(os.Args) > 1 {
		if v, err := strconv.Atoi(os.Args[1]); err == nil {
			n = v
		}
	}
	w := make([]uint64, 32)
	p := 1
	for p*2 <= n {
		p *= 2
	}
	// the bitonic network puts some comparators the other way round (the
	// smaller value to the higher wire), which the check takes as they are
	bit := bitonic(p)
	down := 0
	for _, c := range bit {
		if c.a > c.b {
			down++
		}
	}
	fmt.Printf("bitonic %d: %d comparators (%d descending), depth %d, unsorted inputs %d\n", p, len(bit), down, depth(bit, p), failures(bit, p, false, w))
	for _, named := range []struct {
		name string
		net  []comp
		n    int
	}{{"batcher", batcher(0, p, nil), p}, {"transposition", transposition(n), n}, {"bubble", bubble(n), n}} {
		fmt.Printf("%s %d: %d comparators, depth %d, unsorted inputs %d\n", named.name, named.n, len(named.net), depth(named.net, named.n), failures(named.net, named.n, false, w))
	}
	// one comparator taken out of Batcher's network, at a few places
	b := batcher(0, p, nil)
	for _, at := range []int{0, len(b) / 3, len(b) / 2, len(b) - 1} {
		cut := append(append([]comp{}, b[:at]...), b[at+1:]...)
		fmt.Printf("batcher %d without comparator %d (%d,%d): %d unsorted inputs\n", p, at, b[at].a, b[at].b, failures(cut, p, false, w))
	}
	r := &rng{s: 2718}
	net := bubble(n)
	for k := 0; k < 3*n; k++ {
		a := r.next(n - 1)
		c := comp{a, a + 1 + r.next(n-1-a)}
		at := r.next(len(net) + 1)
		net = append(net[:at], append([]comp{c}, net[at:]...)...)
	}
	fmt.Printf("mixed %d: %d comparators, depth %d, unsorted inputs %d\n", n, len(net), depth(net, n), failures(net, n, false, w))
	trials := 0
	for i := 0; i < len(net); {
		trials++
		cut := append(append([]comp{}, net[:i]...), net[i+1:]...)
		if failures(cut, n, true, w) == 0 {
			net = cut
		} else {
			i++
		}
	}
	fmt.Printf("pruned %d: %d comparators, depth %d, unsorted inputs %d, after %d trials\n", n, len(net), depth(net, n), failures(net, n, false, w), trials)
	for i, c := range net[:12] {
		if i > 0 {
			fmt.Print(" ")
		}
		fmt.Printf("%d:%d", c.a, c.b)
	}
	fmt.Println()
}
