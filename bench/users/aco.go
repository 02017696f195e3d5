package main

import (
	"fmt"
	"math"
	"os"
	"strconv"
	"strings"
)

type Rng struct{ s int }

func (r *Rng) unit() float64 {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return float64(r.s) / 2147483648.0
}

func (r *Rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s / 16) % n
}

func sizeArg(d int) int {
	if len(os.Args) < 2 {
		return d
	}
	if v, err := strconv.Atoi(os.Args[1]); err == nil {
		return v
	}
	return d
}

func tourLen(dist [][]float64, tour []int) float64 {
	s := 0.0
	for i := range tour {
		s += dist[tour[i]][tour[(i+1)%len(tour)]]
	}
	return s
}

func greedy(dist [][]float64) []int {
	n := len(dist)
	seen := make([]bool, n)
	tour := []int{0}
	seen[0] = true
	for k := 1; k < n; k++ {
		at := tour[len(tour)-1]
		best := -1
		for j := 0; j < n; j++ {
			if !seen[j] && (best < 0 || dist[at][j] < dist[at][best]) {
				best = j
			}
		}
		seen[best] = true
		tour = append(tour, best)
	}
	return tour
}

func walk(weight [][]float64, start int, rng *Rng, seen []bool, tour []int) []int {
	n := len(weight)
	for j := range seen {
		seen[j] = false
	}
	tour = append(tour[:0], start)
	seen[start] = true
	for k := 1; k < n; k++ {
		at := tour[len(tour)-1]
		row := weight[at]
		total := 0.0
		for j := 0; j < n; j++ {
			if !seen[j] {
				total += row[j]
			}
		}
		r := rng.unit() * total
		acc := 0.0
		pick := -1
		for j := 0; j < n; j++ {
			if !seen[j] {
				pick = j
				acc += row[j]
				if acc >= r {
					break
				}
			}
		}
		seen[pick] = true
		tour = append(tour, pick)
	}
	return tour
}

func main() {
	n := sizeArg(120)
	ants := n / 2
	rounds := 120
	rng := &Rng{4242}
	xs := make([]float64, n)
	for i := range xs {
		xs[i] = float64(rng.next(1000))
	}
	ys := make([]float64, n)
	for i := range ys {
		ys[i] = float64(rng.next(1000))
	}
	dist := make([][]float64, n)
	for i := range dist {
		dist[i] = make([]float64, n)
		for j := range dist[i] {
			dist[i][j] = math.Sqrt((xs[i]-xs[j])*(xs[i]-xs[j]) + (ys[i]-ys[j])*(ys[i]-ys[j]))
		}
	}
	g := greedy(dist)
	glen := tourLen(dist, g)
	fmt.Printf("%d cities, greedy tour %.2f\n", n, glen)
	tau0 := float64(n) / glen
	tau := make([][]float64, n)
	weight := make([][]float64, n)
	for i := range tau {
		tau[i] = make([]float64, n)
		weight[i] = make([]float64, n)
		for j := range tau[i] {
			tau[i][j] = tau0
		}
	}
	best := g
	bestLen := glen
	seen := make([]bool, n)
	var tour []int
	for round := 1; round <= rounds; round++ {
		for i := 0; i < n; i++ {
			for j := 0; j < n; j++ {
				if i != j {
					c := 1.0 / dist[i][j]
					weight[i][j] = tau[i][j] * c * c
				}
			}
		}
		roundBest := 1.0e300
		var lays [][]int
		var lens []float64
		for a := 0; a < ants; a++ {
			tour = walk(weight, rng.next(n), rng, seen, tour)
			l := tourLen(dist, tour)
			roundBest = math.Min(roundBest, l)
			if l < bestLen {
				bestLen = l
				best = append([]int(nil), tour...)
			}
			lays = append(lays, append([]int(nil), tour...))
			lens = append(lens, l)
		}
		for i := 0; i < n; i++ {
			for j := 0; j < n; j++ {
				tau[i][j] = tau[i][j] * 0.9
			}
		}
		for k := 0; k < len(lays)+1; k++ {
			t := best
			d := 2.0 / bestLen
			if k < len(lays) {
				t = lays[k]
				d = 1.0 / lens[k]
			}
			for i := 0; i < n; i++ {
				u := t[i]
				v := t[(i+1)%n]
				tau[u][v] = tau[u][v] + d
				tau[v][u] = tau[v][u] + d
			}
		}
		if round%20 == 0 {
			fmt.Printf("round %d: this round %.2f, best %.2f\n", round, roundBest, bestLen)
		}
	}
	at := 0
	for i, c := range best {
		if c == 0 {
			at = i
			break
		}
	}
	var start []string
	for i := 0; i < 10 && i < n; i++ {
		start = append(start, strconv.Itoa(best[(at+i)%n]))
	}
	fmt.Printf("best %.2f (%.1f%% of greedy): %s ...\n", bestLen, 100.0*bestLen/glen, strings.Join(start, " "))
}
