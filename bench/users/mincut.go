package main

import (
	"fmt"
	"sort"
)

type Rng struct{ s int }

func (r *Rng) below(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s >> 8) % n
}

type Dense struct {
	n int
	w [][]int
}

func (g *Dense) link(a, b, w int) {
	if a != b {
		g.w[a][b] += w
		g.w[b][a] += w
	}
}

func (g *Dense) crossing(side map[int]bool) int {
	w := 0
	for a := 0; a < g.n; a++ {
		for b := 0; b < g.n; b++ {
			if side[a] && !side[b] {
				w += g.w[a][b]
			}
		}
	}
	return w
}

type Cut struct {
	weight int
	side   []int
}

func stoerWagner(g *Dense) Cut {
	n := g.n
	w := make([][]int, n)
	for i := range w {
		w[i] = append([]int{}, g.w[i]...)
	}
	members := make([][]int, n)
	alive := make([]int, n)
	for v := 0; v < n; v++ {
		members[v] = []int{v}
		alive[v] = v
	}
	best := Cut{weight: -1}
	for len(alive) > 1 {
		conn := make([]int, n)
		added := make([]bool, n)
		prev, last := -1, alive[0]
		for step := 0; step < len(alive); step++ {
			pick := -1
			for _, v := range alive {
				if !added[v] && (pick < 0 || conn[v] > conn[pick]) {
					pick = v
				}
			}
			added[pick] = true
			if step == len(alive)-1 {
				if best.weight < 0 || conn[pick] < best.weight {
					side := append([]int{}, members[pick]...)
					sort.Ints(side)
					best = Cut{conn[pick], side}
				}
			}
			prev, last = last, pick
			row := w[pick]
			for _, v := range alive {
				if !added[v] {
					conn[v] += row[v]
				}
			}
		}
		s, t := prev, last
		for _, v := range alive {
			w[s][v] += w[t][v]
			w[v][s] = w[s][v]
		}
		w[s][s] = 0
		members[s] = append(members[s], members[t]...)
		var keep []int
		for _, v := range alive {
			if v != t {
				keep = append(keep, v)
			}
		}
		alive = keep
	}
	return best
}

func planted(rng *Rng, n, parts int) (*Dense, int) {
	g := &Dense{n, make([][]int, n)}
	for i := range g.w {
		g.w[i] = make([]int, n)
	}
	part := func(v int) int { return v * parts / n }
	for a := 0; a < n; a++ {
		for b := a + 1; b < n; b++ {
			if part(a) == part(b) && rng.below(100) < 35 {
				g.link(a, b, 5+rng.below(20))
			}
		}
	}
	bridge := 0
	for p := 0; p < parts-1; p++ {
		here := 0
		k := 3 + rng.below(4)
		for i := 0; i < k; i++ {
			a := p*n/parts + rng.below(n/parts)
			b := (p+1)*n/parts + rng.below(n/parts)
			c := 1 + rng.below(4)
			g.link(a, b, c)
			here += c
		}
		if p == 0 || here < bridge {
			bridge = here
		}
	}
	return g, bridge
}

func main() {
	rng := &Rng{17}
	total := 0
	for k := 0; k < 12; k++ {
		n := 150 + k*25
		parts := 2 + k%2
		g, bridge := planted(rng, n, parts)
		c := stoerWagner(g)
		side := map[int]bool{}
		for _, v := range c.side {
			side[v] = true
		}
		check := g.crossing(side)
		small := len(c.side)
		if n-len(c.side) < small {
			small = n - len(c.side)
		}
		tag := "ABOVE"
		if c.weight < bridge {
			tag = "below the bridges"
		} else if c.weight == bridge {
			tag = "at the bridges"
		}
		fmt.Printf("graph %2d: %d vertices, %d clusters, cut %3d (%s), smaller side %3d, recount %d\n", k, n, parts, c.weight, tag, small, check)
		total += c.weight
		if k == 0 {
			s := c.side
			if len(s) > 12 {
				s = s[:12]
			}
			fmt.Printf("  side: [")
			for i, v := range s {
				if i > 0 {
					fmt.Printf(", ")
				}
				fmt.Printf("%d", v)
			}
			fmt.Printf("]\n")
		}
	}
	fmt.Printf("sum of cuts %d\n", total)
}
