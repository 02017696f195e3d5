// Eulerian circuits by Hierholzer's algorithm, iteratively over a stack:
// de Bruijn sequences B(k, n) as circuits of the graph of (n-1)-symbol
// words, each checked by seeing every n-symbol window once around the
// cycle; then a generated undirected multigraph made of random closed
// walks, whose circuit is checked to use every edge once and to step
// between edges that share a vertex; then the same graph with one edge
// taken out, which leaves an Eulerian path between its two odd vertices.
package main

import (
	"fmt"
	"os"
	"strconv"
	"strings"
)

func sizeArg(d int) int {
	if len(os.Args) < 2 {
		return d
	}
	if v, err := strconv.Atoi(os.Args[1]); err == nil {
		return v
	}
	return d
}

type rng struct{ s int }

func (r *rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s / 16) % n
}

func pow(b, e int) int {
	r := 1
	for i := 0; i < e; i++ {
		r *= b
	}
	return r
}

func deBruijn(k, n int) []int {
	words := pow(k, n-1)
	next := make([]int, words)
	type frame struct{ v, sym int }
	stack := []frame{{0, -1}}
	out := []int{}
	for len(stack) > 0 {
		top := stack[len(stack)-1]
		v := top.v
		if next[v] < k {
			s := next[v]
			next[v]++
			stack = append(stack, frame{(v*k + s) % words, s})
		} else {
			stack = stack[:len(stack)-1]
			if top.sym >= 0 {
				out = append(out, top.sym)
			}
		}
	}
	for i, j := 0, len(out)-1; i < j; i, j = i+1, j-1 {
		out[i], out[j] = out[j], out[i]
	}
	return out
}

func checkDeBruijn(seq []int, k, n int) bool {
	total := pow(k, n)
	if len(seq) != total {
		return false
	}
	seen := make([]bool, total)
	w := 0
	for i := 0; i < total+n-1; i++ {
		w = (w*k + seq[i%total]) % total
		if i >= n-1 {
			if seen[w] {
				return false
			}
			seen[w] = true
		}
	}
	return true
}

type graph struct {
	ends [][2]int
	adj  [][]int
}

func (g *graph) add(u, v int) {
	g.adj[u] = append(g.adj[u], len(g.ends))
	g.adj[v] = append(g.adj[v], len(g.ends))
	g.ends = append(g.ends, [2]int{u, v})
}

func (g *graph) trail(start, skip int) []int {
	used := make([]bool, len(g.ends))
	if skip >= 0 {
		used[skip] = true
	}
	next := make([]int, len(g.adj))
	stack := []int{start}
	out := []int{}
	for len(stack) > 0 {
		v := stack[len(stack)-1]
		moved := false
		for next[v] < len(g.adj[v]) {
			e := g.adj[v][next[v]]
			next[v]++
			if !used[e] {
				used[e] = true
				a, b := g.ends[e][0], g.ends[e][1]
				if a == v {
					stack = append(stack, b)
				} else {
					stack = append(stack, a)
				}
				moved = true
				break
			}
		}
		if !moved {
			stack = stack[:len(stack)-1]
			out = append(out, v)
		}
	}
	return out
}

func minmax(a, b int) [2]int {
	if a < b {
		return [2]int{a, b}
	}
	return [2]int{b, a}
}

func (g *graph) check(trail []int, skip int) bool {
	left := map[[2]int]int{}
	for e, ab := range g.ends {
		if e != skip {
			left[minmax(ab[0], ab[1])]++
		}
	}
	for i := 1; i < len(trail); i++ {
		key := minmax(trail[i-1], trail[i])
		if left[key] == 0 {
			return false
		}
		left[key]--
	}
	less := 0
	if skip >= 0 {
		less = 1
	}
	return len(trail) == len(g.ends)-less+1
}

func digest(xs []int) int {
	h := 0
	for _, x := range xs {
		h = (h*1000003 + x + 1) % 1000000007
	}
	return h
}

func main() {
	scale := sizeArg(20)
	for _, kn := range [][2]int{{2, scale}, {4, scale / 2}, {10, scale / 4}} {
		k, n := kn[0], kn[1]
		seq := deBruijn(k, n)
		ok := checkDeBruijn(seq, k, n)
		var b strings.Builder
		for i := 0; i < 24 && i < len(seq); i++ {
			b.WriteString(strconv.Itoa(seq[i]))
		}
		fmt.Printf("B(%d, %d): %d symbols, starts %s, digest %d, every window once: %v\n", k, n, len(seq), b.String(), digest(seq), ok)
		if !ok {
			panic("not a de Bruijn sequence")
		}
	}
	vertices := scale * 2000
	r := &rng{s: 99}
	g := &graph{adj: make([][]int, vertices)}
	walks := 0
	for len(g.ends) < vertices*6 {
		start := r.next(vertices)
		at := start
		steps := 2 + r.next(30)
		for i := 0; i < steps; i++ {
			to := r.next(vertices)
			g.add(at, to)
			at = to
		}
		g.add(at, start)
		walks++
	}
	odd := 0
	for v := 0; v < vertices; v++ {
		if len(g.adj[v])%2 == 1 {
			odd++
		}
	}
	fmt.Printf("graph: %d vertices, %d edges from %d closed walks, %d odd vertices\n", vertices, len(g.ends), walks, odd)
	circuit := g.trail(g.ends[0][0], -1)
	fmt.Printf("circuit: %d vertices, closed %v, digest %d, checked %v\n", len(circuit), circuit[0] == circuit[len(circuit)-1], digest(circuit), g.check(circuit, -1))
	skip := 0
	for g.ends[skip][0] == g.ends[skip][1] {
		skip++
	}
	a, b := g.ends[skip][0], g.ends[skip][1]
	path := g.trail(a, skip)
	fmt.Printf("without edge %d (%d-%d): path of %d vertices from %d to %d, digest %d, checked %v\n", skip, a, b, len(path), path[len(path)-1], path[0], digest(path), g.check(path, skip))
}
