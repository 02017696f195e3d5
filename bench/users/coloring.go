package main

import (
	"fmt"
	"sort"
	"strings"
)

type Strategy interface {
	name() string
	order(g *Graph) []int
}

type Graph struct {
	label string
	adj   []map[int]bool
}

type InOrder struct{}
type LargestFirst struct{}
type SmallestLast struct{}
type Dsatur struct{}

func newGraph(label string, n int) *Graph {
	g := &Graph{label, make([]map[int]bool, n)}
	for i := range g.adj {
		g.adj[i] = map[int]bool{}
	}
	return g
}

func (g *Graph) edge(a, b int) {
	if a != b {
		g.adj[a][b] = true
		g.adj[b][a] = true
	}
}

func (g *Graph) edges() int {
	n := 0
	for _, s := range g.adj {
		n += len(s)
	}
	return n / 2
}

func greedy(g *Graph, order []int) []int {
	color := make([]int, len(g.adj))
	for i := range color {
		color[i] = -1
	}
	for _, v := range order {
		used := map[int]bool{}
		for w := range g.adj[v] {
			if color[w] >= 0 {
				used[color[w]] = true
			}
		}
		c := 0
		for used[c] {
			c++
		}
		color[v] = c
	}
	return color
}

func (InOrder) name() string { return "in order" }
func (InOrder) order(g *Graph) []int {
	out := make([]int, len(g.adj))
	for i := range out {
		out[i] = i
	}
	return out
}

func (LargestFirst) name() string { return "largest first" }
func (LargestFirst) order(g *Graph) []int {
	out := InOrder{}.order(g)
	sort.SliceStable(out, func(i, j int) bool {
		a, b := out[i], out[j]
		if len(g.adj[a]) != len(g.adj[b]) {
			return len(g.adj[a]) > len(g.adj[b])
		}
		return a < b
	})
	return out
}

func (SmallestLast) name() string { return "smallest last" }
func (SmallestLast) order(g *Graph) []int {
	n := len(g.adj)
	degree := make([]int, n)
	for v := range degree {
		degree[v] = len(g.adj[v])
	}
	gone := make([]bool, n)
	var out []int
	for k := 0; k < n; k++ {
		best := -1
		for v := 0; v < n; v++ {
			if !gone[v] && (best < 0 || degree[v] < degree[best]) {
				best = v
			}
		}
		gone[best] = true
		out = append(out, best)
		for w := range g.adj[best] {
			if !gone[w] {
				degree[w]--
			}
		}
	}
	for i, j := 0, len(out)-1; i < j; i, j = i+1, j-1 {
		out[i], out[j] = out[j], out[i]
	}
	return out
}

func (Dsatur) name() string { return "dsatur" }
func (Dsatur) order(g *Graph) []int {
	n := len(g.adj)
	color := make([]int, n)
	seen := make([]map[int]bool, n)
	for v := range color {
		color[v] = -1
		seen[v] = map[int]bool{}
	}
	var out []int
	for k := 0; k < n; k++ {
		best := -1
		for v := 0; v < n; v++ {
			if color[v] >= 0 {
				continue
			}
			if best < 0 {
				best = v
				continue
			}
			sv, sb := len(seen[v]), len(seen[best])
			dv, db := len(g.adj[v]), len(g.adj[best])
			if sv > sb || sv == sb && (dv > db || dv == db && -v > -best) {
				best = v
			}
		}
		c := 0
		for seen[best][c] {
			c++
		}
		color[best] = c
		out = append(out, best)
		for w := range g.adj[best] {
			seen[w][c] = true
		}
	}
	return out
}

func check(g *Graph, color []int) bool {
	for v, s := range g.adj {
		for w := range s {
			if color[v] == color[w] {
				return false
			}
		}
	}
	return true
}

type Search struct{ nodes, limit int }

func fits(g *Graph, order []int, at, k int, color []int, s *Search) bool {
	if at == len(order) {
		return true
	}
	s.nodes++
	if s.nodes > s.limit {
		return false
	}
	v := order[at]
	top := -1
	for i := 0; i < at; i++ {
		if color[order[i]] > top {
			top = color[order[i]]
		}
	}
	for c := 0; c < k; c++ {
		if c > top+1 {
			break
		}
		clash := false
		for w := range g.adj[v] {
			if color[w] == c {
				clash = true
				break
			}
		}
		if clash {
			continue
		}
		color[v] = c
		if fits(g, order, at+1, k, color, s) {
			return true
		}
		color[v] = -1
	}
	return false
}

func chromatic(g *Graph, upper int) (int, int, bool) {
	order := Dsatur{}.order(g)
	s := &Search{0, 600000}
	best := upper
	for k := upper - 1; k >= 1; k-- {
		color := make([]int, len(g.adj))
		for i := range color {
			color[i] = -1
		}
		if !fits(g, order, 0, k, color, s) {
			break
		}
		best = k
	}
	return best, s.nodes, s.nodes <= s.limit
}

func randomGraph(n, perMille, seed int) *Graph {
	g := newGraph(fmt.Sprintf("random n=%d p=%d/1000", n, perMille), n)
	r := seed
	for a := 0; a < n; a++ {
		for b := a + 1; b < n; b++ {
			r = (r*1103515245 + 12345) % 2147483648
			if r/65536%1000 < perMille {
				g.edge(a, b)
			}
		}
	}
	return g
}

func crown(n int) *Graph {
	g := newGraph(fmt.Sprintf("crown of %d pairs", n), 2*n)
	for i := 0; i < n; i++ {
		for j := 0; j < n; j++ {
			if i != j {
				g.edge(2*i, 2*j+1)
			}
		}
	}
	return g
}

func abs(x int) int {
	if x < 0 {
		return -x
	}
	return x
}

func queens(n int) *Graph {
	g := newGraph(fmt.Sprintf("queens %dx%d", n, n), n*n)
	for a := 0; a < n*n; a++ {
		for b := a + 1; b < n*n; b++ {
			ra, ca, rb, cb := a/n, a%n, b/n, b%n
			if ra == rb || ca == cb || abs(ra-rb) == abs(ca-cb) {
				g.edge(a, b)
			}
		}
	}
	return g
}

func main() {
	strategies := []Strategy{InOrder{}, LargestFirst{}, SmallestLast{}, Dsatur{}}
	graphs := []*Graph{randomGraph(60, 500, 1), randomGraph(70, 300, 2), randomGraph(400, 100, 3), randomGraph(1200, 20, 4), crown(40), queens(6), queens(7), queens(8)}
	for _, g := range graphs {
		var line []string
		fewest := len(g.adj) + 1
		for _, s := range strategies {
			color := greedy(g, s.order(g))
			used := 0
			for _, c := range color {
				if c+1 > used {
					used = c + 1
				}
			}
			if !check(g, color) {
				line = append(line, s.name()+": WRONG")
				continue
			}
			line = append(line, fmt.Sprintf("%s %d", s.name(), used))
			if used < fewest {
				fewest = used
			}
		}
		fmt.Printf("%s (%d vertices, %d edges): %s\n", g.label, len(g.adj), g.edges(), strings.Join(line, ", "))
		if len(g.adj) <= 100 {
			k, nodes, done := chromatic(g, fewest)
			at := ""
			if !done {
				at = "at most "
			}
			fmt.Printf("  chromatic number %s%d after %d search nodes\n", at, k, nodes)
		}
	}
}
