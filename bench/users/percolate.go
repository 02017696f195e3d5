// Percolation by Monte Carlo: sites of a 400x400 grid open in a random order
// (a Fisher-Yates shuffle) until the top row joins the bottom row through
// open sites, tracked by a union-find with two virtual sites; 30 trials give
// the threshold's mean and spread.
package main

import (
	"fmt"
	"math"
)

type UF struct {
	parent []int
	size   []int
}

func newUF(n int) *UF {
	u := &UF{parent: make([]int, n), size: make([]int, n)}
	for i := range u.parent {
		u.parent[i] = i
		u.size[i] = 1
	}
	return u
}

func (u *UF) find(x int) int {
	for u.parent[x] != x {
		u.parent[x] = u.parent[u.parent[x]]
		x = u.parent[x]
	}
	return x
}

func (u *UF) union(a, b int) {
	ra, rb := u.find(a), u.find(b)
	if ra == rb {
		return
	}
	if u.size[ra] < u.size[rb] {
		ra, rb = rb, ra
	}
	u.parent[rb] = ra
	u.size[ra] += u.size[rb]
}

func rnd(seed *int) int {
	*seed = (*seed*1103515245 + 12345) % 2147483648
	return *seed / 65536
}

func trial(n int, seed *int) int {
	top, bottom := n*n, n*n+1
	uf := newUF(n*n + 2)
	open := make([]bool, n*n)
	order := make([]int, n*n)
	for i := range order {
		order[i] = i
	}
	for i := len(order) - 1; i > 0; i-- {
		j := (rnd(seed)*32768 + rnd(seed)) % (i + 1)
		order[i], order[j] = order[j], order[i]
	}
	for count, s := range order {
		open[s] = true
		r, c := s/n, s%n
		if r == 0 {
			uf.union(s, top)
		}
		if r == n-1 {
			uf.union(s, bottom)
		}
		if r > 0 && open[s-n] {
			uf.union(s, s-n)
		}
		if r < n-1 && open[s+n] {
			uf.union(s, s+n)
		}
		if c > 0 && open[s-1] {
			uf.union(s, s-1)
		}
		if c < n-1 && open[s+1] {
			uf.union(s, s+1)
		}
		if uf.find(top) == uf.find(bottom) {
			return count + 1
		}
	}
	return n * n
}

func main() {
	n := 400
	trials := 30
	seed := 2718
	fractions := []float64{}
	for t := 0; t < trials; t++ {
		opened := trial(n, &seed)
		f := float64(opened) / float64(n*n)
		fractions = append(fractions, f)
		if t%5 == 0 {
			fmt.Printf("trial %2d: %6d open, fraction %.5f\n", t, opened, f)
		}
	}
	mean := 0.0
	for _, f := range fractions {
		mean += f
	}
	mean /= float64(trials)
	v := 0.0
	for _, f := range fractions {
		v += (f - mean) * (f - mean)
	}
	sd := math.Sqrt(v / float64(trials-1))
	lo, hi := mean-1.96*sd/math.Sqrt(float64(trials)), mean+1.96*sd/math.Sqrt(float64(trials))
	fmt.Printf("mean %.6f, stddev %.6f, 95%% interval [%.6f, %.6f]\n", mean, sd, lo, hi)
}
