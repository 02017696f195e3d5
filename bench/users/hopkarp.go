package main

import (
	"fmt"
	"sort"
)

const NIL = -1
const INF = 1 << 60

type graph struct {
	left, right int
	adj         [][]int
}

type matcher struct {
	g                          graph
	pairL, pairR, dist, next   []int
}

func newMatcher(g graph) *matcher {
	m := &matcher{g: g, pairL: make([]int, g.left), pairR: make([]int, g.right), dist: make([]int, g.left), next: make([]int, g.left)}
	for i := range m.pairL {
		m.pairL[i] = NIL
	}
	for i := range m.pairR {
		m.pairR[i] = NIL
	}
	return m
}

func (m *matcher) bfs() bool {
	queue := []int{}
	for u := 0; u < m.g.left; u++ {
		if m.pairL[u] == NIL {
			m.dist[u] = 0
			queue = append(queue, u)
		} else {
			m.dist[u] = INF
		}
	}
	found := false
	for head := 0; head < len(queue); head++ {
		u := queue[head]
		for _, v := range m.g.adj[u] {
			w := m.pairR[v]
			if w == NIL {
				found = true
			} else if m.dist[w] == INF {
				m.dist[w] = m.dist[u] + 1
				queue = append(queue, w)
			}
		}
	}
	return found
}

func (m *matcher) dfs(u int) bool {
	for m.next[u] < len(m.g.adj[u]) {
		v := m.g.adj[u][m.next[u]]
		m.next[u]++
		w := m.pairR[v]
		if w == NIL || (m.dist[w] == m.dist[u]+1 && m.dfs(w)) {
			m.pairL[u] = v
			m.pairR[v] = u
			return true
		}
	}
	m.dist[u] = INF
	return false
}

func (m *matcher) run() int {
	phases := 0
	for m.bfs() {
		phases++
		for u := range m.next {
			m.next[u] = 0
		}
		for u := 0; u < m.g.left; u++ {
			if m.pairL[u] == NIL {
				m.dfs(u)
			}
		}
	}
	return phases
}

func (m *matcher) coverSize() int {
	seenL := make([]bool, m.g.left)
	seenR := make([]bool, m.g.right)
	stack := []int{}
	for u := 0; u < m.g.left; u++ {
		if m.pairL[u] == NIL {
			stack = append(stack, u)
			seenL[u] = true
		}
	}
	for len(stack) > 0 {
		w := stack[len(stack)-1]
		stack = stack[:len(stack)-1]
		for _, v := range m.g.adj[w] {
			if !seenR[v] && m.pairL[w] != v {
				seenR[v] = true
				mm := m.pairR[v]
				if mm != NIL && !seenL[mm] {
					seenL[mm] = true
					stack = append(stack, mm)
				}
			}
		}
	}
	n := 0
	for _, s := range seenL {
		if !s {
			n++
		}
	}
	for _, s := range seenR {
		if s {
			n++
		}
	}
	return n
}

func step(x int) int {
	return int(uint64(x)*6364136223846793005+1442695040888963407) & 0x7fffffffffffffff
}

func generate(seed, left, right, degree int) graph {
	x := seed
	adj := make([][]int, 0, left)
	for u := 0; u < left; u++ {
		edges := map[int]bool{}
		x = step(x)
		n := 1 + (x>>33)%degree
		for i := 0; i < n; i++ {
			x = step(x)
			r := (x >> 20) % right
			v := r
			if (x>>10)%3 == 0 {
				v = r % (right / 10)
			}
			edges[v] = true
		}
		list := make([]int, 0, len(edges))
		for v := range edges {
			list = append(list, v)
		}
		sort.Ints(list)
		adj = append(adj, list)
	}
	return graph{left, right, adj}
}

func main() {
	shapes := [][3]int{{60000, 50000, 4}, {80000, 80000, 3}, {40000, 60000, 6}}
	for k, sh := range shapes {
		left, right, degree := sh[0], sh[1], sh[2]
		g := generate(k+1, left, right, degree)
		edges := 0
		for _, a := range g.adj {
			edges += len(a)
		}
		m := newMatcher(g)
		phases := m.run()
		size, sum := 0, 0
		for u, v := range m.pairL {
			if v != NIL {
				size++
				sum = (sum*31 + u*7 + v) % 1000000007
			}
		}
		cover := m.coverSize()
		verdict := "WRONG"
		if cover == size {
			verdict = "optimal"
		}
		fmt.Printf("graph %d: %d workers, %d jobs, %d edges; matched %d in %d phases, cover %d (%s), checksum %d\n", k, left, right, edges, size, phases, cover, verdict, sum)
	}
}
