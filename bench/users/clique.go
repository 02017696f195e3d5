package main

import (
	"bufio"
	"fmt"
	"os"
	"sort"
	"strings"
)

type Bits struct{ w []uint64 }

func emptyBits(n int) Bits { return Bits{w: make([]uint64, (n+63)/64)} }

func (b *Bits) set(i int)     { b.w[i/64] |= 1 << (i % 64) }
func (b *Bits) clear(i int)   { b.w[i/64] &^= 1 << (i % 64) }
func (b Bits) has(i int) bool { return b.w[i/64]&(1<<(i%64)) != 0 }

func (b Bits) and(o Bits) Bits {
	w := make([]uint64, len(b.w))
	for i, a := range b.w {
		w[i] = a & o.w[i]
	}
	return Bits{w}
}

func (b Bits) minus(o Bits) Bits {
	w := make([]uint64, len(b.w))
	for i, a := range b.w {
		w[i] = a &^ o.w[i]
	}
	return Bits{w}
}

func (b Bits) or(o Bits) Bits {
	w := make([]uint64, len(b.w))
	for i, a := range b.w {
		w[i] = a | o.w[i]
	}
	return Bits{w}
}

func (b Bits) isEmpty() bool {
	for _, a := range b.w {
		if a != 0 {
			return false
		}
	}
	return true
}

func popcount(x uint64) int {
	n := 0
	for x != 0 {
		x &= x - 1
		n++
	}
	return n
}

func (b Bits) count() int {
	n := 0
	for _, a := range b.w {
		n += popcount(a)
	}
	return n
}

func (b Bits) andCount(o Bits) int {
	n := 0
	for i, a := range b.w {
		n += popcount(a & o.w[i])
	}
	return n
}

func lowIndex(x uint64) int {
	v := x & -x
	n := 0
	if v&0xFFFFFFFF == 0 {
		n += 32
		v >>= 32
	}
	if v&0xFFFF == 0 {
		n += 16
		v >>= 16
	}
	if v&0xFF == 0 {
		n += 8
		v >>= 8
	}
	if v&0xF == 0 {
		n += 4
		v >>= 4
	}
	if v&3 == 0 {
		n += 2
		v >>= 2
	}
	if v&1 == 0 {
		n++
	}
	return n
}

func (b Bits) members() []int {
	var out []int
	for i, a := range b.w {
		v := a
		for v != 0 {
			out = append(out, i*64+lowIndex(v))
			v &= v - 1
		}
	}
	return out
}

type Stats struct {
	bySize map[int]int
	best   []int
	calls  int
}

func expand(adj []Bits, r *[]int, p, x Bits, st *Stats) {
	st.calls++
	if p.isEmpty() {
		if x.isEmpty() {
			st.bySize[len(*r)]++
			if len(*r) > len(st.best) {
				st.best = append([]int(nil), *r...)
			}
		}
		return
	}
	pivot, most := -1, -1
	for _, u := range p.or(x).members() {
		c := p.andCount(adj[u])
		if c > most {
			most = c
			pivot = u
		}
	}
	pp := Bits{append([]uint64(nil), p.w...)}
	xx := Bits{append([]uint64(nil), x.w...)}
	for _, v := range p.minus(adj[pivot]).members() {
		*r = append(*r, v)
		expand(adj, r, pp.and(adj[v]), xx.and(adj[v]), st)
		*r = (*r)[:len(*r)-1]
		pp.clear(v)
		xx.set(v)
	}
}

func rnd(seed *int) int {
	*seed = (*seed*1103515245 + 12345) % 2147483648
	return *seed / 65536
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	seed := 99
	for _, g := range [][2]int{{180, 50}, {400, 25}, {1200, 8}, {90, 75}} {
		n, percent := g[0], g[1]
		adj := make([]Bits, n)
		for i := range adj {
			adj[i] = emptyBits(n)
		}
		edges := 0
		for a := 0; a < n; a++ {
			for b := a + 1; b < n; b++ {
				if rnd(&seed)%100 < percent {
					adj[a].set(b)
					adj[b].set(a)
					edges++
				}
			}
		}
		all := emptyBits(n)
		for v := 0; v < n; v++ {
			all.set(v)
		}
		st := &Stats{bySize: map[int]int{}}
		var r []int
		expand(adj, &r, all, emptyBits(n), st)
		total := 0
		var keys []int
		for k := range st.bySize {
			keys = append(keys, k)
		}
		sort.Ints(keys)
		var sizes []string
		for _, k := range keys {
			total += st.bySize[k]
			sizes = append(sizes, fmt.Sprintf("%d:%d", k, st.bySize[k]))
		}
		fmt.Fprintf(w, "graph n=%d p=%d%% edges=%d: %d maximal cliques in %d calls\n", n, percent, edges, total, st.calls)
		fmt.Fprintf(w, "  by size %s\n", strings.Join(sizes, " "))
		best := append([]int(nil), st.best...)
		sort.Ints(best)
		parts := make([]string, len(best))
		for i, v := range best {
			parts[i] = fmt.Sprint(v)
		}
		fmt.Fprintf(w, "  largest [%s]\n", strings.Join(parts, ", "))
		degree := make([]int, n)
		maxDeg := 0
		for v := 0; v < n; v++ {
			degree[v] = adj[v].count()
			if degree[v] > maxDeg {
				maxDeg = degree[v]
			}
		}
		order := make([]int, n)
		for v := range order {
			order[v] = v
		}
		sort.Slice(order, func(i, j int) bool {
			return -degree[order[i]]*10000+order[i] < -degree[order[j]]*10000+order[j]
		})
		colour := make([]int, n)
		for i := range colour {
			colour[i] = -1
		}
		used := 0
		for _, v := range order {
			taken := emptyBits(n + 1)
			for _, u := range adj[v].members() {
				if colour[u] >= 0 {
					taken.set(colour[u])
				}
			}
			c := 0
			for taken.has(c) {
				c++
			}
			colour[v] = c
			if c+1 > used {
				used = c + 1
			}
		}
		clashes := 0
		for v := 0; v < n; v++ {
			for _, u := range adj[v].members() {
				if colour[u] == colour[v] {
					clashes++
				}
			}
		}
		fmt.Fprintf(w, "  colours %d, clashes %d, max degree %d\n", used, clashes, maxDeg)
	}
}
