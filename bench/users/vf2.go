package main

import (
	"fmt"
	"os"
	"sort"
	"strconv"
)

type Rng struct{ s int }

func (r *Rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s / 16) % n
}

type Edge struct{ a, b int }

type Graph struct {
	n   int
	adj [][]int
	mat []bool
}

func (g *Graph) edge(a, b int) bool { return g.mat[a*g.n+b] }

func makeGraph(n int, edges []Edge) *Graph {
	adj := make([][]int, n)
	mat := make([]bool, n*n)
	for _, e := range edges {
		a, b := e.a, e.b
		if a != b && !mat[a*n+b] {
			mat[a*n+b] = true
			mat[b*n+a] = true
			adj[a] = append(adj[a], b)
			adj[b] = append(adj[b], a)
		}
	}
	for i := range adj {
		sort.Ints(adj[i])
	}
	return &Graph{n, adj, mat}
}

func edgesOf(g *Graph) []Edge {
	var es []Edge
	for a := 0; a < g.n; a++ {
		for _, b := range g.adj[a] {
			if a < b {
				es = append(es, Edge{a, b})
			}
		}
	}
	return es
}

type Search struct {
	g, h                       *Graph
	coreG, coreH, termG, termH []int
	limit, found, states       int
}

func (s *Search) feasible(u, v int) bool {
	if len(s.h.adj[u]) != len(s.g.adj[v]) {
		return false
	}
	termU, newU := 0, 0
	for _, w := range s.h.adj[u] {
		c := s.coreH[w]
		if c >= 0 {
			if !s.g.edge(v, c) {
				return false
			}
		} else if s.termH[w] > 0 {
			termU++
		} else {
			newU++
		}
	}
	termV, newV := 0, 0
	for _, w := range s.g.adj[v] {
		c := s.coreG[w]
		if c >= 0 {
			if !s.h.edge(u, c) {
				return false
			}
		} else if s.termG[w] > 0 {
			termV++
		} else {
			newV++
		}
	}
	return termU == termV && newU == newV
}

func (s *Search) push(u, v, depth int) {
	s.coreH[u] = v
	s.coreG[v] = u
	if s.termH[u] == 0 {
		s.termH[u] = depth
	}
	if s.termG[v] == 0 {
		s.termG[v] = depth
	}
	for _, w := range s.h.adj[u] {
		if s.termH[w] == 0 {
			s.termH[w] = depth
		}
	}
	for _, w := range s.g.adj[v] {
		if s.termG[w] == 0 {
			s.termG[w] = depth
		}
	}
}

func (s *Search) pop(u, v, depth int) {
	s.coreH[u] = -1
	s.coreG[v] = -1
	for w := 0; w < s.h.n; w++ {
		if s.termH[w] == depth {
			s.termH[w] = 0
		}
		if s.termG[w] == depth {
			s.termG[w] = 0
		}
	}
}

func (s *Search) run(depth int) {
	s.states++
	if depth > s.h.n {
		s.found++
		return
	}
	u := -1
	for w := 0; w < s.h.n; w++ {
		if s.coreH[w] < 0 && s.termH[w] > 0 {
			u = w
			break
		}
	}
	onFrontier := u >= 0
	if !onFrontier {
		for w := 0; w < s.h.n; w++ {
			if s.coreH[w] < 0 {
				u = w
				break
			}
		}
	}
	for v := 0; v < s.g.n; v++ {
		if s.found >= s.limit {
			return
		}
		if s.coreG[v] >= 0 || (onFrontier && s.termG[v] == 0) {
			continue
		}
		if s.feasible(u, v) {
			s.push(u, v, depth)
			s.run(depth + 1)
			s.pop(u, v, depth)
		}
	}
}

func fill(n, v int) []int {
	xs := make([]int, n)
	for i := range xs {
		xs[i] = v
	}
	return xs
}

func countIso(g, h *Graph, limit int) (int, int) {
	if g.n != h.n || len(edgesOf(g)) != len(edgesOf(h)) {
		return 0, 0
	}
	s := &Search{g: g, h: h, coreG: fill(g.n, -1), coreH: fill(g.n, -1), termG: fill(g.n, 0), termH: fill(g.n, 0), limit: limit}
	s.run(1)
	return s.found, s.states
}

func randomGraph(n, m int, rng *Rng) *Graph {
	var es []Edge
	for i := 1; i < n; i++ {
		es = append(es, Edge{i, rng.next(i)})
	}
	for len(es) < m {
		a := rng.next(n)
		b := rng.next(n)
		es = append(es, Edge{a, b})
	}
	return makeGraph(n, es)
}

func relabel(g *Graph, rng *Rng) *Graph {
	perm := make([]int, g.n)
	for i := range perm {
		perm[i] = i
	}
	for i := 0; i < g.n; i++ {
		j := i + rng.next(g.n-i)
		perm[i], perm[j] = perm[j], perm[i]
	}
	var es []Edge
	for _, e := range edgesOf(g) {
		es = append(es, Edge{perm[e.a], perm[e.b]})
	}
	return makeGraph(g.n, es)
}

func movedEdge(g *Graph, rng *Rng) *Graph {
	es := edgesOf(g)
	k := rng.next(len(es))
	a, b := es[k].a, es[k].b
	c := rng.next(g.n)
	for c == a || c == b || g.edge(a, c) {
		c = rng.next(g.n)
	}
	es[k] = Edge{a, c}
	return makeGraph(g.n, es)
}

func sizeArg(d int) int {
	if len(os.Args) < 2 {
		return d
	}
	if v, err := strconv.Atoi(os.Args[1]); err == nil {
		return v
	}
	return d
}

func main() {
	pairs := sizeArg(5000)
	rng := &Rng{99}
	same, sameStates, maps, moved, movedStates := 0, 0, 0, 0, 0
	for i := 0; i < pairs; i++ {
		n := 30 + i%30
		g := randomGraph(n, n*2, rng)
		h := relabel(g, rng)
		c, st := countIso(g, h, 100)
		if c > 0 {
			same++
		}
		maps += c
		sameStates += st
		h2 := relabel(movedEdge(g, rng), rng)
		c2, st2 := countIso(g, h2, 1)
		if c2 > 0 {
			moved++
		}
		movedStates += st2
	}
	fmt.Printf("relabelled: %d/%d isomorphic, %d mappings, %d states\n", same, pairs, maps, sameStates)
	fmt.Printf("edge moved: %d/%d isomorphic, %d states\n", moved, pairs, movedStates)
	k := 10
	var torus []Edge
	for y := 0; y < k; y++ {
		for x := 0; x < k; x++ {
			torus = append(torus, Edge{y*k + x, y*k + (x+1)%k})
			torus = append(torus, Edge{y*k + x, ((y+1)%k)*k + x})
		}
	}
	var cube []Edge
	for v := 0; v < 32; v++ {
		for b := 0; b < 5; b++ {
			w := v ^ (1 << b)
			if v < w {
				cube = append(cube, Edge{v, w})
			}
		}
	}
	var petersen []Edge
	for i := 0; i < 5; i++ {
		petersen = append(petersen, Edge{i, (i + 1) % 5}, Edge{i, i + 5}, Edge{i + 5, (i+2)%5 + 5})
	}
	type named struct {
		name string
		n    int
		es   []Edge
	}
	for _, c := range []named{{"torus 10x10", k * k, torus}, {"hypercube 5", 32, cube}, {"petersen", 10, petersen}} {
		g := makeGraph(c.n, c.es)
		cnt, st := countIso(g, relabel(g, rng), 1000000)
		fmt.Printf("%s: %d automorphisms, %d states\n", c.name, cnt, st)
	}
}
