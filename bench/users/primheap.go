package main

import (
	"fmt"
	"sort"
)

type pairNode struct{ key, child, next, prev int }

type pairingHeap struct {
	nodes   []pairNode
	root    int
	count   int
	scratch []int
	widest  int
}

func newHeap(n int) *pairingHeap {
	h := &pairingHeap{nodes: make([]pairNode, n), root: -1}
	for i := range h.nodes {
		h.nodes[i] = pairNode{0, -1, -1, -1}
	}
	return h
}

func (h *pairingHeap) isEmpty() bool { return h.count == 0 }

func (h *pairingHeap) meld(a, b int) int {
	if a < 0 {
		return b
	}
	if b < 0 {
		return a
	}
	top, under := a, b
	if h.nodes[b].key < h.nodes[a].key {
		top, under = b, a
	}
	first := h.nodes[top].child
	h.nodes[under].prev = top
	h.nodes[under].next = first
	if first >= 0 {
		h.nodes[first].prev = under
	}
	h.nodes[top].child = under
	return top
}

func (h *pairingHeap) push(item, key int) {
	h.nodes[item] = pairNode{key, -1, -1, -1}
	h.root = h.meld(h.root, item)
	h.count++
}

func (h *pairingHeap) decrease(item, key int) {
	h.nodes[item].key = key
	if item == h.root {
		return
	}
	p := h.nodes[item].prev
	nx := h.nodes[item].next
	if h.nodes[p].child == item {
		h.nodes[p].child = nx
	} else {
		h.nodes[p].next = nx
	}
	if nx >= 0 {
		h.nodes[nx].prev = p
	}
	h.nodes[item].next = -1
	h.nodes[item].prev = -1
	h.root = h.meld(h.root, item)
}

func (h *pairingHeap) pop() (int, int, bool) {
	top := h.root
	if top < 0 {
		return 0, 0, false
	}
	h.scratch = h.scratch[:0]
	for c := h.nodes[top].child; c >= 0; {
		nx := h.nodes[c].next
		h.nodes[c].next = -1
		h.nodes[c].prev = -1
		h.scratch = append(h.scratch, c)
		c = nx
	}
	n := len(h.scratch)
	if n > h.widest {
		h.widest = n
	}
	pairs, i := 0, 0
	for ; i+1 < n; i += 2 {
		h.scratch[pairs] = h.meld(h.scratch[i], h.scratch[i+1])
		pairs++
	}
	if i < n {
		h.scratch[pairs] = h.scratch[i]
		pairs++
	}
	r := -1
	for j := pairs - 1; j >= 0; j-- {
		r = h.meld(h.scratch[j], r)
	}
	h.root = r
	h.nodes[top].child = -1
	h.count--
	return top, h.nodes[top].key, true
}

type graph struct{ start, to, weight []int }
type edge struct{ a, b, w int }

func build(n int, edges []edge) graph {
	start := make([]int, n+1)
	for _, e := range edges {
		start[e.a+1]++
		start[e.b+1]++
	}
	for v := 0; v < n; v++ {
		start[v+1] += start[v]
	}
	fill := append([]int(nil), start[:n]...)
	to := make([]int, start[n])
	weight := make([]int, start[n])
	for _, e := range edges {
		to[fill[e.a]] = e.b
		weight[fill[e.a]] = e.w
		fill[e.a]++
		to[fill[e.b]] = e.a
		weight[fill[e.b]] = e.w
		fill[e.b]++
	}
	return graph{start, to, weight}
}

type forest struct{ weight, trees, inserts, decreases, pops, widest int }

func prim(g graph) forest {
	n := len(g.start) - 1
	heap := newHeap(n)
	state := make([]int, n)
	best := make([]int, n)
	var f forest
	for s := 0; s < n; s++ {
		if state[s] != 0 {
			continue
		}
		f.trees++
		heap.push(s, 0)
		state[s] = 1
		f.inserts++
		for !heap.isEmpty() {
			v, d, ok := heap.pop()
			if !ok {
				break
			}
			f.pops++
			state[v] = 2
			f.weight += d
			for e := g.start[v]; e < g.start[v+1]; e++ {
				u, w := g.to[e], g.weight[e]
				switch {
				case state[u] == 0:
					state[u] = 1
					best[u] = w
					heap.push(u, w)
					f.inserts++
				case state[u] == 1 && w < best[u]:
					best[u] = w
					heap.decrease(u, w)
					f.decreases++
				}
			}
		}
	}
	f.widest = heap.widest
	return f
}

func find(parent []int, v int) int {
	for parent[v] != v {
		parent[v] = parent[parent[v]]
		v = parent[v]
	}
	return v
}

func kruskal(n int, edges []edge) (int, int) {
	order := make([]int, len(edges))
	for i, e := range edges {
		order[i] = e.w*1048576 + i
	}
	sort.Ints(order)
	parent := make([]int, n)
	for v := range parent {
		parent[v] = v
	}
	total, joined := 0, 0
	for _, packed := range order {
		e := edges[packed%1048576]
		ra, rb := find(parent, e.a), find(parent, e.b)
		if ra != rb {
			parent[ra] = rb
			total += e.w
			joined++
		}
	}
	return total, n - joined
}

type rng struct{ state uint64 }

func (r *rng) below(n int) int {
	r.state = r.state*6364136223846793005 + 1442695040888963407
	return int((r.state>>33)&0x7fffffff) % n
}

func main() {
	n := 120000
	r := &rng{7}
	var edges []edge
	for i := 0; i < n*3; i++ {
		a := r.below(n)
		var b int
		if r.below(8) == 0 {
			b = r.below(n)
		} else {
			b = (a + 1 + r.below(40)) % n
		}
		if a != b {
			edges = append(edges, edge{a, b, 1 + r.below(100000)})
		}
	}
	g := build(n, edges)
	f := prim(g)
	kw, kt := kruskal(n, edges)
	fmt.Printf("vertices %d, edges %d\n", n, len(edges))
	fmt.Printf("prim: weight %d, trees %d\n", f.weight, f.trees)
	fmt.Printf("kruskal: weight %d, trees %d\n", kw, kt)
	fmt.Printf("agree: %v\n", f.weight == kw && f.trees == kt)
	fmt.Printf("heap: inserts %d, decrease-keys %d, pops %d, widest merge %d\n", f.inserts, f.decreases, f.pops, f.widest)
}
