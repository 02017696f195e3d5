package main

import "fmt"

type Net struct {
	head, next, to, cap []int
}

func newNet(n int) *Net {
	h := make([]int, n)
	for i := range h {
		h[i] = -1
	}
	return &Net{head: h}
}

func (g *Net) add(u, v, c int) {
	g.next = append(g.next, g.head[u])
	g.to = append(g.to, v)
	g.cap = append(g.cap, c)
	g.head[u] = len(g.to) - 1
	g.next = append(g.next, g.head[v])
	g.to = append(g.to, u)
	g.cap = append(g.cap, 0)
	g.head[v] = len(g.to) - 1
}

func (g *Net) levels(s, t int, level []int) bool {
	for i := range level {
		level[i] = -1
	}
	queue := []int{s}
	level[s] = 0
	for qi := 0; qi < len(queue); qi++ {
		u := queue[qi]
		for e := g.head[u]; e != -1; e = g.next[e] {
			v := g.to[e]
			if g.cap[e] > 0 && level[v] < 0 {
				level[v] = level[u] + 1
				queue = append(queue, v)
			}
		}
	}
	return level[t] >= 0
}

func (g *Net) pushFlow(s, t int, level, arc []int) int {
	path := []int{}
	u := s
	for {
		if u == t {
			f := 1000000000
			for _, e := range path {
				if g.cap[e] < f {
					f = g.cap[e]
				}
			}
			for _, e := range path {
				g.cap[e] -= f
				g.cap[e^1] += f
			}
			return f
		}
		advanced := false
		for arc[u] != -1 {
			e := arc[u]
			v := g.to[e]
			if g.cap[e] > 0 && level[v] == level[u]+1 {
				path = append(path, e)
				u = v
				advanced = true
				break
			}
			arc[u] = g.next[e]
		}
		if !advanced {
			if u == s {
				return 0
			}
			last := path[len(path)-1]
			path = path[:len(path)-1]
			u = g.to[last^1]
			arc[u] = g.next[arc[u]]
		}
	}
}

func (g *Net) maxFlow(s, t int) int {
	n := len(g.head)
	level := make([]int, n)
	total := 0
	for g.levels(s, t, level) {
		arc := append([]int(nil), g.head...)
		for {
			f := g.pushFlow(s, t, level, arc)
			if f == 0 {
				break
			}
			total += f
		}
	}
	return total
}

func main() {
	seed := 2024
	for round := 0; round < 6; round++ {
		layers := 8 + round
		width := 2000
		n := layers*width + 2
		s, t := n-2, n-1
		g := newNet(n)
		for i := 0; i < width; i++ {
			seed = (seed*1103515245 + 12345) % 2147483648
			g.add(s, i, 50+seed%100)
			seed = (seed*1103515245 + 12345) % 2147483648
			g.add((layers-1)*width+i, t, 50+seed%100)
		}
		for l := 0; l < layers-1; l++ {
			for i := 0; i < width; i++ {
				for k := 0; k < 6; k++ {
					seed = (seed*1103515245 + 12345) % 2147483648
					j := seed % width
					seed = (seed*1103515245 + 12345) % 2147483648
					g.add(l*width+i, (l+1)*width+j, 1+seed%40)
				}
			}
		}
		f := g.maxFlow(s, t)
		saturated := 0
		for e := 0; e < len(g.cap); e += 2 {
			if g.cap[e] == 0 {
				saturated++
			}
		}
		fmt.Printf("round %d: nodes %d, edges %d, max flow %d, saturated %d\n", round, n, len(g.to)/2, f, saturated)
	}
}
