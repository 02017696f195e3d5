package main

import (
	"fmt"
	"os"
)

type graph struct{ start, to []int }

func (g *graph) size() int        { return len(g.start) - 1 }
func (g *graph) degree(v int) int { return g.start[v+1] - g.start[v] }

type rng struct{ state uint64 }

func (r *rng) below(n int) int {
	r.state = r.state*6364136223846793005 + 1442695040888963407
	return int((r.state>>33)&0x7fffffff) % n
}

func rmat(r *rng, scale int) (int, int) {
	a, b := 0, 0
	for i := 0; i < scale; i++ {
		p := r.below(100)
		a *= 2
		if p >= 76 {
			a++
		}
		b *= 2
		if (p >= 57 && p < 76) || p >= 95 {
			b++
		}
	}
	return a, b
}

type pair struct{ a, b int }

func build(n int, pairs []pair) *graph {
	start := make([]int, n+1)
	for _, p := range pairs {
		start[p.a+1]++
		start[p.b+1]++
	}
	for v := 0; v < n; v++ {
		start[v+1] += start[v]
	}
	fill := append([]int(nil), start[:n]...)
	to := make([]int, start[n])
	for _, p := range pairs {
		to[fill[p.a]] = p.b
		fill[p.a]++
		to[fill[p.b]] = p.a
		fill[p.b]++
	}
	return &graph{start, to}
}

type bits struct{ words []int }

func newBits(n int) *bits      { return &bits{make([]int, (n+63)/64)} }
func (b *bits) has(i int) bool { return (b.words[i>>6]>>(i&63))&1 == 1 }
func (b *bits) set(i int)      { b.words[i>>6] |= 1 << (i & 63) }
func (b *bits) clear() {
	for i := range b.words {
		b.words[i] = 0
	}
}

const (
	topDown = iota
	bottomUp
)

type level struct{ step, size, looked int }

func stepName(s int) string {
	if s == topDown {
		return "top-down"
	}
	return "bottom-up"
}

func search(g *graph, src, alpha, beta int) ([]int, []level) {
	n := g.size()
	parent := make([]int, n)
	for i := range parent {
		parent[i] = -1
	}
	parent[src] = src
	frontier := []int{src}
	front := newBits(n)
	front.set(src)
	nextBits := newBits(n)
	unvisitedEdges := len(g.to) - g.degree(src)
	step := topDown
	var levels []level
	for len(frontier) > 0 {
		frontierEdges := 0
		for _, v := range frontier {
			frontierEdges += g.degree(v)
		}
		if step == topDown && alpha > 0 && frontierEdges > unvisitedEdges/alpha {
			step = bottomUp
		} else if step == bottomUp && len(frontier) < n/beta {
			step = topDown
		}
		var next []int
		looked := 0
		if step == topDown {
			for _, v := range frontier {
				for e := g.start[v]; e < g.start[v+1]; e++ {
					u := g.to[e]
					looked++
					if parent[u] < 0 {
						parent[u] = v
						next = append(next, u)
					}
				}
			}
		} else {
			for u := 0; u < n; u++ {
				if parent[u] >= 0 {
					continue
				}
				for e := g.start[u]; e < g.start[u+1]; e++ {
					v := g.to[e]
					looked++
					if front.has(v) {
						parent[u] = v
						next = append(next, u)
						break
					}
				}
			}
		}
		levels = append(levels, level{step, len(frontier), looked})
		nextBits.clear()
		for _, u := range next {
			nextBits.set(u)
			unvisitedEdges -= g.degree(u)
		}
		frontier = next
		front, nextBits = nextBits, front
	}
	return parent, levels
}

func plainDepths(g *graph, src int) []int {
	depth := make([]int, g.size())
	for i := range depth {
		depth[i] = -1
	}
	depth[src] = 0
	queue := []int{src}
	for head := 0; head < len(queue); head++ {
		v := queue[head]
		for e := g.start[v]; e < g.start[v+1]; e++ {
			u := g.to[e]
			if depth[u] < 0 {
				depth[u] = depth[v] + 1
				queue = append(queue, u)
			}
		}
	}
	return depth
}

func verify(g *graph, src int, parent, depth []int) (int, error) {
	reached := 0
	for v := 0; v < g.size(); v++ {
		if (parent[v] >= 0) != (depth[v] >= 0) {
			return 0, fmt.Errorf("vertex %d reached by one search only", v)
		}
		if parent[v] < 0 {
			continue
		}
		reached++
		if v == src {
			continue
		}
		p := parent[v]
		if depth[p] != depth[v]-1 {
			return 0, fmt.Errorf("vertex %d: parent %d is not one level up", v, p)
		}
		adjacent := false
		for e := g.start[v]; e < g.start[v+1]; e++ {
			if g.to[e] == p {
				adjacent = true
				break
			}
		}
		if !adjacent {
			return 0, fmt.Errorf("vertex %d: parent %d is no neighbour", v, p)
		}
	}
	return reached, nil
}

func main() {
	scale := 17
	n := 1 << scale
	r := &rng{2027}
	var pairs []pair
	for i := 0; i < n*8; i++ {
		a, b := rmat(r, scale)
		if a != b {
			pairs = append(pairs, pair{a, b})
		}
	}
	g := build(n, pairs)
	src := 0
	for v := 0; v < n; v++ {
		if g.degree(v) > g.degree(src) {
			src = v
		}
	}
	fmt.Printf("vertices %d, edges %d, source %d of degree %d\n", n, len(pairs), src, g.degree(src))
	for _, c := range [][2]int{{14, 24}, {0, 1}} {
		parent, levels := search(g, src, c[0], c[1])
		reached, err := verify(g, src, parent, plainDepths(g, src))
		if err != nil {
			fmt.Println(err)
			os.Exit(1)
		}
		looked := 0
		fmt.Printf("alpha %d, beta %d: reached %d in %d levels\n", c[0], c[1], reached, len(levels))
		for i, l := range levels {
			fmt.Printf("  %2d %-9s frontier %6d, edges looked at %8d\n", i, stepName(l.step), l.size, l.looked)
			looked += l.looked
		}
		fmt.Printf("  edges looked at: %d\n", looked)
	}
}
