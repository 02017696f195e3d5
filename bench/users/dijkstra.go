package main

import (
	"fmt"
	"strconv"
	"strings"
)

type Road struct{ to, len int }
type item struct{ d, u int }

func next(seed *int) int {
	*seed = (*seed*1103515245 + 12345) % 2147483648
	return *seed >> 8
}

func heapPush(h *[]item, it item) {
	*h = append(*h, it)
	a := *h
	i := len(a) - 1
	for i > 0 {
		up := (i - 1) / 2
		if a[up].d <= a[i].d {
			break
		}
		a[up], a[i] = a[i], a[up]
		i = up
	}
}

func heapPop(h *[]item) (item, bool) {
	a := *h
	if len(a) == 0 {
		return item{}, false
	}
	top := a[0]
	last := a[len(a)-1]
	a = a[:len(a)-1]
	*h = a
	if len(a) == 0 {
		return top, true
	}
	a[0] = last
	i := 0
	for {
		l := 2*i + 1
		r := l + 1
		m := i
		if l < len(a) && a[l].d < a[m].d {
			m = l
		}
		if r < len(a) && a[r].d < a[m].d {
			m = r
		}
		if m == i {
			break
		}
		a[m], a[i] = a[i], a[m]
		i = m
	}
	return top, true
}

func build(side, links int) [][]Road {
	n := side * side
	seed := 99
	adj := make([][]Road, n)
	for y := 0; y < side; y++ {
		for x := 0; x < side; x++ {
			a := y*side + x
			if x+1 < side {
				w := next(&seed)%90 + 10
				adj[a] = append(adj[a], Road{a + 1, w})
				adj[a+1] = append(adj[a+1], Road{a, w})
			}
			if y+1 < side {
				w := next(&seed)%90 + 10
				adj[a] = append(adj[a], Road{a + side, w})
				adj[a+side] = append(adj[a+side], Road{a, w})
			}
		}
	}
	for i := 0; i < links; i++ {
		a := next(&seed) % n
		b := next(&seed) % n
		w := next(&seed)%2000 + 500
		adj[a] = append(adj[a], Road{b, w})
		adj[b] = append(adj[b], Road{a, w})
	}
	return adj
}

func main() {
	side := 300
	n := side * side
	adj := build(side, 40000)
	target := n/2 + side/3
	for q := 0; q < 12; q++ {
		src := (q * 7777) % n
		dist := make([]int, n)
		prev := make([]int, n)
		done := make([]bool, n)
		for i := range dist {
			dist[i] = -1
			prev[i] = -1
		}
		var heap []item
		dist[src] = 0
		heapPush(&heap, item{0, src})
		pops := 0
		for {
			it, ok := heapPop(&heap)
			if !ok {
				break
			}
			d, u := it.d, it.u
			if done[u] {
				continue
			}
			done[u] = true
			pops++
			for _, r := range adj[u] {
				nd := d + r.len
				if dist[r.to] < 0 || nd < dist[r.to] {
					dist[r.to] = nd
					prev[r.to] = u
					heapPush(&heap, item{nd, r.to})
				}
			}
		}
		far := src
		sum := 0
		for v := 0; v < n; v++ {
			sum = (sum + dist[v]*(v%1000+1)) % 1000000007
			if dist[v] > dist[far] {
				far = v
			}
		}
		var route []int
		for at := target; at != -1; at = prev[at] {
			route = append(route, at)
		}
		fmt.Printf("from %d: reached %d, farthest %d at %d, checksum %d\n", src, pops, far, dist[far], sum)
		k := len(route)
		if k > 6 {
			k = 6
		}
		shown := make([]string, k)
		for i := 0; i < k; i++ {
			shown[i] = strconv.Itoa(route[len(route)-1-i])
		}
		fmt.Printf("  to %d: %d over %d roads, starting %s\n", target, dist[target], len(route)-1, strings.Join(shown, " "))
	}
}
