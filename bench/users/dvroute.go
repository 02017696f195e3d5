package main

import (
	"fmt"
	"sort"
	"sync"
)

const INF = 1000000
const LIMIT = 100000

type Msg struct {
	kind       int // 0 tick, 1 link, 2 vector, 3 report, 4 stop
	peer, cost int
	dist       []int
}

type Reply struct {
	id      int
	changed bool
	table   bool
	dist    []int
}

type Router struct {
	id, n     int
	dist, via []int
	cost      map[int]int
	order     []int
	sent      int
}

func (r *Router) advert(to int) []int {
	out := make([]int, r.n)
	for d := 0; d < r.n; d++ {
		if r.via[d] == to && d != r.id {
			out[d] = INF
		} else {
			out[d] = r.dist[d]
		}
	}
	return out
}

func (r *Router) recompute(heard map[int][]int) bool {
	changed := false
	peers := make([]int, 0, len(heard))
	for p := range heard {
		peers = append(peers, p)
	}
	sort.Ints(peers)
	for d := 0; d < r.n; d++ {
		if d == r.id {
			continue
		}
		best, hop := INF, -1
		for _, p := range peers {
			c := r.cost[p] + heard[p][d]
			if c < best && c < LIMIT {
				best, hop = c, p
			}
		}
		if best != r.dist[d] || hop != r.via[d] {
			r.dist[d], r.via[d] = best, hop
			changed = true
		}
	}
	return changed
}

func router(id, n int, inbox chan Msg, boxes []chan Msg, out chan Reply) int {
	r := &Router{id: id, n: n, dist: make([]int, n), via: make([]int, n), cost: map[int]int{}}
	for d := 0; d < n; d++ {
		r.dist[d], r.via[d] = INF, -1
	}
	r.dist[id], r.via[id] = 0, id
	heard := map[int][]int{}
	for m := range inbox {
		switch m.kind {
		case 1:
			if _, ok := r.cost[m.peer]; !ok {
				r.order = append(r.order, m.peer)
			}
			r.cost[m.peer] = m.cost
		case 0:
			var live []int
			for _, p := range r.order {
				if r.cost[p] < INF {
					live = append(live, p)
				}
			}
			for _, p := range live {
				boxes[p] <- Msg{kind: 2, peer: id, dist: r.advert(p)}
				r.sent++
			}
			for len(heard) < len(live) {
				v := <-inbox
				if v.kind == 2 {
					heard[v.peer] = v.dist
				}
			}
			out <- Reply{id: id, changed: r.recompute(heard)}
			heard = map[int][]int{}
		case 3:
			out <- Reply{id: id, table: true, dist: append([]int(nil), r.dist...)}
		case 2:
			heard[m.peer] = m.dist
		case 4:
			return r.sent
		}
	}
	return r.sent
}

type Edge struct{ a, b, cost int }

type Arc struct{ to, cost int }

func dijkstra(n int, adj [][]Arc, src int) []int {
	dist := make([]int, n)
	done := make([]bool, n)
	for i := range dist {
		dist[i] = INF
	}
	dist[src] = 0
	for k := 0; k < n; k++ {
		u := -1
		for v := 0; v < n; v++ {
			if !done[v] && dist[v] < INF && (u < 0 || dist[v] < dist[u]) {
				u = v
			}
		}
		if u < 0 {
			break
		}
		done[u] = true
		for _, a := range adj[u] {
			if dist[u]+a.cost < dist[a.to] {
				dist[a.to] = dist[u] + a.cost
			}
		}
	}
	return dist
}

func settle(n int, boxes []chan Msg, out chan Reply) int {
	rounds := 0
	for {
		for _, b := range boxes {
			b <- Msg{kind: 0}
		}
		moved := false
		for i := 0; i < n; i++ {
			if rep := <-out; rep.changed {
				moved = true
			}
		}
		rounds++
		if !moved {
			return rounds
		}
	}
}

func tables(n int, boxes []chan Msg, out chan Reply) [][]int {
	for _, b := range boxes {
		b <- Msg{kind: 3}
	}
	t := make([][]int, n)
	for i := 0; i < n; i++ {
		rep := <-out
		t[rep.id] = rep.dist
	}
	return t
}

func setLink(boxes []chan Msg, e Edge, cost int) {
	boxes[e.a] <- Msg{kind: 1, peer: e.b, cost: cost}
	boxes[e.b] <- Msg{kind: 1, peer: e.a, cost: cost}
}

func equal(a, b []int) bool {
	if len(a) != len(b) {
		return false
	}
	for i := range a {
		if a[i] != b[i] {
			return false
		}
	}
	return true
}

func longest(row []int) int {
	m := 0
	for _, d := range row {
		if d < INF && d > m {
			m = d
		}
	}
	return m
}

func main() {
	n := 150
	seed := 5
	var edges []Edge
	type pair struct{ a, b int }
	seen := map[pair]bool{}
	for i := 0; i < n; i++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		edges = append(edges, Edge{i, (i + 1) % n, 1 + (seed>>16)%9})
		seen[pair{i, (i + 1) % n}] = true
	}
	for len(edges) < n*2 {
		seed = (seed*1103515245 + 12345) % 2147483648
		a := (seed >> 8) % n
		seed = (seed*1103515245 + 12345) % 2147483648
		b := (seed >> 8) % n
		if a == b || seen[pair{a, b}] || seen[pair{b, a}] {
			continue
		}
		seen[pair{a, b}] = true
		seed = (seed*1103515245 + 12345) % 2147483648
		edges = append(edges, Edge{a, b, 1 + (seed>>16)%20})
	}
	boxes := make([]chan Msg, n)
	for i := range boxes {
		boxes[i] = make(chan Msg, n)
	}
	out := make(chan Reply, n)
	sent := make([]int, n)
	var wg sync.WaitGroup
	for i := 0; i < n; i++ {
		wg.Add(1)
		go func(i int) {
			defer wg.Done()
			sent[i] = router(i, n, boxes[i], boxes, out)
		}(i)
	}
	up := make([]bool, len(edges))
	for i := range up {
		up[i] = true
	}
	for _, e := range edges {
		setLink(boxes, e, e.cost)
	}
	total := 0
	for step := 0; step < 16; step++ {
		if step > 0 {
			k := (step * 37) % len(edges)
			up[k] = !up[k]
			c := INF
			if up[k] {
				c = edges[k].cost
			}
			setLink(boxes, edges[k], c)
		}
		rounds := settle(n, boxes, out)
		total += rounds
		t := tables(n, boxes, out)
		adj := make([][]Arc, n)
		for i, e := range edges {
			if up[i] {
				adj[e.a] = append(adj[e.a], Arc{e.b, e.cost})
				adj[e.b] = append(adj[e.b], Arc{e.a, e.cost})
			}
		}
		wrong := 0
		for _, s := range []int{0, 17, 42, 99, 149} {
			if !equal(dijkstra(n, adj, s), t[s]) {
				wrong++
			}
		}
		h := 0
		for _, row := range t {
			for _, d := range row {
				h = (h*31 + d) % 1000000007
			}
		}
		reach := 0
		for _, d := range t[0] {
			if d < INF {
				reach++
			}
		}
		fmt.Printf("step %2d: %2d rounds, tables %d, wrong %d, reachable from 0: %d, longest %d\n", step, rounds, h, wrong, reach, longest(t[0]))
	}
	for _, b := range boxes {
		b <- Msg{kind: 4}
	}
	wg.Wait()
	sum, most := 0, 0
	for _, s := range sent {
		sum += s
		if s > most {
			most = s
		}
	}
	fmt.Printf("%d rounds in all, %d vectors sent, busiest router %d\n", total, sum, most)
}
