// The travelling salesman exactly by Held-Karp over subsets: cost[set][j]
// is the shortest path from city 0 through every city of the set ending at
// j, kept in one flat list indexed by the set's bits, with the city before
// j kept beside it to walk the tour back. Beside it a nearest-neighbour tour
// improved by 2-opt, whose length may only be equal or worse. Cities are
// generated points; distances are rounded Euclidean.
package main

import (
	"fmt"
	"math"
	"os"
	"strconv"
	"strings"
)

type rng struct{ s int }

func (r *rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s / 16) % n
}

const INF = 1000000000

func distances(r *rng, n int) [][]int {
	xs := make([]int, n)
	for i := range xs {
		xs[i] = r.next(1000)
	}
	ys := make([]int, n)
	for i := range ys {
		ys[i] = r.next(1000)
	}
	d := make([][]int, n)
	for i := range d {
		d[i] = make([]int, n)
		for j := 0; j < n; j++ {
			dx := float64(xs[i] - xs[j])
			dy := float64(ys[i] - ys[j])
			d[i][j] = int(math.Sqrt(dx*dx+dy*dy) + 0.5)
		}
	}
	return d
}

func heldKarp(d [][]int) (int, []int) {
	n := len(d)
	full := 1 << (n - 1)
	cost := make([]int, full*n)
	prev := make([]int, full*n)
	for i := range cost {
		cost[i] = INF
		prev[i] = -1
	}
	for j := 1; j < n; j++ {
		cost[(1<<(j-1))*n+j] = d[0][j]
	}
	for set := 1; set < full; set++ {
		for j := 1; j < n; j++ {
			here := cost[set*n+j]
			if here == INF || (set>>(j-1))&1 == 0 {
				continue
			}
			for k := 1; k < n; k++ {
				bit := 1 << (k - 1)
				if set&bit != 0 {
					continue
				}
				to := (set|bit)*n + k
				c := here + d[j][k]
				if c < cost[to] {
					cost[to] = c
					prev[to] = j
				}
			}
		}
	}
	last := full - 1
	best, end := INF, 0
	for j := 1; j < n; j++ {
		c := cost[last*n+j] + d[j][0]
		if c < best {
			best, end = c, j
		}
	}
	tour := []int{0}
	set, j := last, end
	for j > 0 {
		tour = append(tour, j)
		p := prev[set*n+j]
		set &^= 1 << (j - 1)
		if p < 0 {
			j = 0
		} else {
			j = p
		}
	}
	return best, tour
}

func length(d [][]int, t []int) int {
	s := 0
	for i := range t {
		s += d[t[i]][t[(i+1)%len(t)]]
	}
	return s
}

func twoOpt(d [][]int) []int {
	n := len(d)
	seen := make([]bool, n)
	t := []int{0}
	seen[0] = true
	for s := 1; s < n; s++ {
		here := t[len(t)-1]
		next := -1
		for k := 0; k < n; k++ {
			if !seen[k] && (next < 0 || d[here][k] < d[here][next]) {
				next = k
			}
		}
		seen[next] = true
		t = append(t, next)
	}
	for better := true; better; {
		better = false
		for i := 0; i < n-1; i++ {
			for j := i + 2; j < n; j++ {
				a, b, c, e := t[i], t[i+1], t[j], t[(j+1)%n]
				if d[a][c]+d[b][e] < d[a][b]+d[c][e] {
					for lo, hi := i+1, j; lo < hi; lo, hi = lo+1, hi-1 {
						t[lo], t[hi] = t[hi], t[lo]
					}
					better = true
				}
			}
		}
	}
	return t
}

func show(xs []int) string {
	s := make([]string, len(xs))
	for i, x := range xs {
		s[i] = strconv.Itoa(x)
	}
	return "[" + strings.Join(s, ", ") + "]"
}

func main() {
	top := 19
	if len(os.Args) > 1 {
		if v, err := strconv.Atoi(os.Args[1]); err == nil {
			top = v
		}
	}
	r := &rng{5150}
	for _, n := range []int{6, 9, 12, top - 2, top} {
		d := distances(r, n)
		best, tour := heldKarp(d)
		heur := twoOpt(d)
		h := length(d, heur)
		flag := ""
		if length(d, tour) != best || h < best {
			flag = " WRONG"
		}
		fmt.Printf("%d cities: optimum %d by %s, 2-opt %d (%.2f%% over)%s\n", n, best, show(tour), h, float64(h-best)*100.0/float64(best), flag)
	}
}
