// The Go twin of dijkstra.zyl.
package main

import "fmt"

type Edge struct{ to, w int }

type Heap struct{ keys, vals []int }

func (h *Heap) push(k, v int) {
	h.keys = append(h.keys, k)
	h.vals = append(h.vals, v)
	i := len(h.keys) - 1
	for i > 0 {
		p := (i - 1) / 2
		if h.keys[p] <= h.keys[i] {
			break
		}
		h.keys[p], h.keys[i] = h.keys[i], h.keys[p]
		h.vals[p], h.vals[i] = h.vals[i], h.vals[p]
		i = p
	}
}

func (h *Heap) pop() int {
	top := h.vals[0]
	last := len(h.keys) - 1
	h.keys[0] = h.keys[last]
	h.vals[0] = h.vals[last]
	h.keys = h.keys[:last]
	h.vals = h.vals[:last]
	i := 0
	n := len(h.keys)
	for {
		l := 2*i + 1
		m := i
		if l < n && h.keys[l] < h.keys[m] {
			m = l
		}
		if l+1 < n && h.keys[l+1] < h.keys[m] {
			m = l + 1
		}
		if m == i {
			break
		}
		h.keys[m], h.keys[i] = h.keys[i], h.keys[m]
		h.vals[m], h.vals[i] = h.vals[i], h.vals[m]
		i = m
	}
	return top
}

func dijkstra(adj [][]Edge, src int) []int {
	dist := make([]int, len(adj))
	for i := range dist {
		dist[i] = 1000000000000
	}
	dist[src] = 0
	h := &Heap{}
	h.push(0, src)
	for len(h.keys) > 0 {
		d := h.keys[0]
		u := h.pop()
		if d > dist[u] {
			continue
		}
		for _, e := range adj[u] {
			nd := d + e.w
			if nd < dist[e.to] {
				dist[e.to] = nd
				h.push(nd, e.to)
			}
		}
	}
	return dist
}

func main() {
	n := 200000
	adj := make([][]Edge, 0)
	seed := 12345
	for i := 0; i < n; i++ {
		es := make([]Edge, 0)
		for k := 0; k < 5; k++ {
			seed = (seed*1103515245 + 12345) % 2147483648
			es = append(es, Edge{seed % n, seed%1000 + 1})
		}
		es = append(es, Edge{(i + 1) % n, 1000})
		adj = append(adj, es)
	}
	s := 0
	for round := 0; round < 3; round++ {
		for _, x := range dijkstra(adj, round) {
			s += x
		}
	}
	fmt.Println(s)
}
