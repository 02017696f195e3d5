package main

import "fmt"

type Edge struct{ to, cap, cost int }

type Net struct {
	edges []Edge
	adj   [][]int
}

func newNet(n int) *Net { return &Net{adj: make([][]int, n)} }

func (g *Net) add(from, to, cap, cost int) {
	g.adj[from] = append(g.adj[from], len(g.edges))
	g.edges = append(g.edges, Edge{to, cap, cost})
	g.adj[to] = append(g.adj[to], len(g.edges))
	g.edges = append(g.edges, Edge{from, 0, -cost})
}

func (g *Net) clone() *Net {
	c := &Net{edges: append([]Edge(nil), g.edges...), adj: make([][]int, len(g.adj))}
	for i, a := range g.adj {
		c.adj[i] = append([]int(nil), a...)
	}
	return c
}

type Flow struct{ flow, cost, paths int }

const INF = 1 << 60

type item struct{ d, v int }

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

func bellman(g *Net, s int) []int {
	n := len(g.adj)
	dist := make([]int, n)
	for i := range dist {
		dist[i] = INF
	}
	dist[s] = 0
	for k := 0; k < n; k++ {
		changed := false
		for u := 0; u < n; u++ {
			if dist[u] == INF {
				continue
			}
			for _, id := range g.adj[u] {
				e := g.edges[id]
				if e.cap > 0 && dist[u]+e.cost < dist[e.to] {
					dist[e.to] = dist[u] + e.cost
					changed = true
				}
			}
		}
		if !changed {
			break
		}
	}
	return dist
}

func minCostFlow(g *Net, s, t, limit int) Flow {
	n := len(g.adj)
	pot := bellman(g, s)
	for v := range pot {
		if pot[v] == INF {
			pot[v] = 0
		}
	}
	res := Flow{}
	dist := make([]int, n)
	via := make([]int, n)
	var heap []item
	for res.flow < limit {
		for v := 0; v < n; v++ {
			dist[v] = INF
			via[v] = -1
		}
		dist[s] = 0
		heapPush(&heap, item{0, s})
		for {
			it, ok := heapPop(&heap)
			if !ok {
				break
			}
			d, u := it.d, it.v
			if d > dist[u] {
				continue
			}
			for _, id := range g.adj[u] {
				e := g.edges[id]
				if e.cap == 0 {
					continue
				}
				nd := d + e.cost + pot[u] - pot[e.to]
				if nd < dist[e.to] {
					dist[e.to] = nd
					via[e.to] = id
					heapPush(&heap, item{nd, e.to})
				}
			}
		}
		if dist[t] == INF {
			break
		}
		for v := 0; v < n; v++ {
			if dist[v] < INF {
				pot[v] += dist[v]
			}
		}
		push := limit - res.flow
		for v := t; v != s; v = g.edges[via[v]^1].to {
			if c := g.edges[via[v]].cap; c < push {
				push = c
			}
		}
		for v := t; v != s; v = g.edges[via[v]^1].to {
			id := via[v]
			g.edges[id].cap -= push
			g.edges[id^1].cap += push
		}
		res.flow += push
		res.cost += push * (pot[t] - pot[s])
		res.paths++
	}
	return res
}

type Rng struct{ state int }

func (r *Rng) next(n int) int {
	r.state = (r.state*1103515245 + 12345) % 2147483648
	return (r.state / 65536) % n
}

type Layout struct{ depots, hubs, shops int }

func (l Layout) depot(i int) int { return 1 + i }
func (l Layout) hub(i int) int   { return 1 + l.depots + i }
func (l Layout) shop(i int) int  { return 1 + l.depots + l.hubs + i }
func (l Layout) sink() int       { return 1 + l.depots + l.hubs + l.shops }

func build(l Layout, seed int) *Net {
	rng := &Rng{seed}
	g := newNet(l.sink() + 1)
	for d := 0; d < l.depots; d++ {
		g.add(0, l.depot(d), 40+rng.next(60), 0)
		for k := 0; k < 8; k++ {
			h := l.hub(rng.next(l.hubs))
			c := 10 + rng.next(40)
			g.add(l.depot(d), h, c, 1+rng.next(30))
		}
	}
	for h := 0; h < l.hubs; h++ {
		for k := 0; k < 6; k++ {
			s := l.shop(rng.next(l.shops))
			c := 5 + rng.next(30)
			g.add(l.hub(h), s, c, 1+rng.next(25))
		}
		to := l.hub(rng.next(l.hubs))
		g.add(l.hub(h), to, 20, 2+rng.next(5))
	}
	for s := 0; s < l.shops; s++ {
		g.add(l.shop(s), l.sink(), 10+rng.next(30), 0)
	}
	return g
}

func busiestHub(g *Net, l Layout) (int, int) {
	bh, bo := -1, -1
	for h := 0; h < l.hubs; h++ {
		u := l.hub(h)
		out := 0
		for _, id := range g.adj[u] {
			if id%2 == 0 {
				out += g.edges[id+1].cap
			}
		}
		if out > bo {
			bh, bo = h, out
		}
	}
	return bh, bo
}

func main() {
	l := Layout{60, 120, 300}
	total := 0
	for round := 0; round < 6; round++ {
		net0 := build(l, 7+round)
		for _, demand := range []int{500, 2000, 1000000} {
			g := net0.clone()
			f := minCostFlow(g, 0, l.sink(), demand)
			h, out := busiestHub(g, l)
			avg := 0
			if f.flow > 0 {
				avg = f.cost * 100 / f.flow
			}
			fmt.Printf("round %d demand %7d: flow %5d cost %7d paths %4d avg %d.%02d busiest hub %d (%d)\n", round, demand, f.flow, f.cost, f.paths, avg/100, avg%100, h, out)
			total = (total*31 + f.cost + f.flow) % 1000000007
		}
	}
	fmt.Printf("check %d\n", total)
}
