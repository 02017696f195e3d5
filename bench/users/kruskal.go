// Go twin of kruskal.zyl.
package main

import (
	"fmt"
	"sort"
)

type Edge struct{ u, v, w int }

type Dsu struct {
	parent []int
	rank   []int
	sets   int
}

func newDsu(n int) *Dsu {
	d := &Dsu{parent: make([]int, n), rank: make([]int, n), sets: n}
	for i := range d.parent {
		d.parent[i] = i
	}
	return d
}

func (d *Dsu) find(x int) int {
	for d.parent[x] != x {
		d.parent[x] = d.parent[d.parent[x]]
		x = d.parent[x]
	}
	return x
}

func (d *Dsu) union(a, b int) bool {
	ra, rb := d.find(a), d.find(b)
	if ra == rb {
		return false
	}
	if d.rank[ra] < d.rank[rb] {
		ra, rb = rb, ra
	}
	d.parent[rb] = ra
	if d.rank[ra] == d.rank[rb] {
		d.rank[ra]++
	}
	d.sets--
	return true
}

func main() {
	const nodes = 60000
	const count = 200000
	seed := 12345
	next := func() int {
		seed = (seed*1103515245 + 12345) % 2147483648
		return seed
	}
	edges := make([]Edge, 0, count)
	for i := 0; i < count; i++ {
		u := next() % nodes
		v := next() % nodes
		w := next()%100000 + 1
		edges = append(edges, Edge{u, v, w})
	}
	sort.Slice(edges, func(i, j int) bool {
		a, b := edges[i], edges[j]
		if a.w != b.w {
			return a.w < b.w
		}
		if a.u != b.u {
			return a.u < b.u
		}
		return a.v < b.v
	})
	for round := 0; round < 20; round++ {
		d := newDsu(nodes)
		total, used, maxw := 0, 0, 0
		skip := round * 7
		for i, e := range edges {
			if skip > 0 && i%skip == 0 {
				continue
			}
			if d.union(e.u, e.v) {
				total += e.w
				used++
				if e.w > maxw {
					maxw = e.w
				}
			}
		}
		fmt.Printf("round %d: weight %d, edges %d, components %d, heaviest %d\n", round, total, used, d.sets, maxw)
	}
	sizes := map[int]int{}
	d := newDsu(nodes)
	for _, e := range edges {
		d.union(e.u, e.v)
	}
	for i := 0; i < nodes; i++ {
		sizes[d.find(i)]++
	}
	biggest := 0
	singles := 0
	for _, s := range sizes {
		if s > biggest {
			biggest = s
		}
		if s == 1 {
			singles++
		}
	}
	fmt.Printf("largest component %d, isolated %d\n", biggest, singles)
}
