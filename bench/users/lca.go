package main

import "fmt"

type rng struct{ seed int }

func (r *rng) next(n int) int {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return (r.seed >> 4) % n
}

type lifting struct {
	depth []int
	up    [][]int
}

func build(parent []int) *lifting {
	n := len(parent)
	levels := 1
	for (1 << levels) < n {
		levels++
	}
	depth := make([]int, n)
	for v := 1; v < n; v++ {
		depth[v] = depth[parent[v]] + 1
	}
	up := [][]int{parent}
	for k := 1; k < levels; k++ {
		prev := up[k-1]
		row := make([]int, n)
		for v := 0; v < n; v++ {
			row[v] = prev[prev[v]]
		}
		up = append(up, row)
	}
	return &lifting{depth, up}
}

func (t *lifting) ancestor(v, k int) (int, bool) {
	if k > t.depth[v] {
		return 0, false
	}
	x := v
	for j := 0; (k >> j) > 0; j++ {
		if (k>>j)&1 == 1 {
			x = t.up[j][x]
		}
	}
	return x, true
}

func (t *lifting) lca(a, b int) int {
	x, y := a, b
	if t.depth[x] < t.depth[y] {
		x, y = y, x
	}
	x, _ = t.ancestor(x, t.depth[x]-t.depth[y])
	if x == y {
		return x
	}
	for k := len(t.up) - 1; k >= 0; k-- {
		row := t.up[k]
		if row[x] != row[y] {
			x, y = row[x], row[y]
		}
	}
	return t.up[0][x]
}

func (t *lifting) distance(a, b int) int {
	return t.depth[a] + t.depth[b] - 2*t.depth[t.lca(a, b)]
}

func naiveLca(parent, depth []int, a, b int) int {
	x, y := a, b
	for depth[x] > depth[y] {
		x = parent[x]
	}
	for depth[y] > depth[x] {
		y = parent[y]
	}
	for x != y {
		x, y = parent[x], parent[y]
	}
	return x
}

func main() {
	type shape struct {
		name      string
		n, window int
	}
	for _, s := range []shape{{"bushy", 200000, 0}, {"deep", 100000, 40}} {
		n, window := s.n, s.window
		r := &rng{n}
		parent := make([]int, n)
		for v := 1; v < n; v++ {
			if window == 0 {
				parent[v] = r.next(v)
			} else {
				w := window
				if v < window {
					w = v
				}
				parent[v] = v - 1 - r.next(w)
			}
		}
		t := build(parent)
		sum, dist, roots, mismatches, missing, anc := 0, 0, 0, 0, 0, 0
		for q := 0; q < 200000; q++ {
			a := r.next(n)
			b := r.next(n)
			c := t.lca(a, b)
			sum = (sum*31 + c) % 1000000007
			dist += t.distance(a, b)
			if c == 0 {
				roots++
			}
			if q%1000 == 0 && naiveLca(parent, t.depth, a, b) != c {
				mismatches++
			}
			if k, ok := t.ancestor(a, r.next(64)); ok {
				anc = (anc + k) % 1000000007
			} else {
				missing++
			}
		}
		deepest := 0
		for _, d := range t.depth {
			if d > deepest {
				deepest = d
			}
		}
		fmt.Printf("%s: %d nodes, %d levels, deepest %d\n", s.name, n, len(t.up), deepest)
		fmt.Printf("  lca digest %d, distance total %d, at root %d, mismatches %d\n", sum, dist, roots, mismatches)
		fmt.Printf("  ancestors digest %d, above root %d\n", anc, missing)
	}
}
