package main

import (
	"bufio"
	"fmt"
	"math"
	"os"
	"sort"
)

type Rng struct{ state int64 }

func (r *Rng) next() int {
	x := r.state
	x ^= x << 13
	x ^= x >> 7
	x ^= x << 17
	r.state = x
	return int(x & 0x7fffffffffff)
}

func (r *Rng) below(n int) int { return r.next() % n }

type City struct{ x, y float64 }

type Tour struct {
	order  []int
	length float64
}

type Selection interface {
	name() string
	pick(pop []Tour, rng *Rng) int
}

type Crossover interface {
	name() string
	cross(a, b []int, rng *Rng) []int
}

type Tournament struct{ size int }
type Rank struct{ bias int }
type OrderX struct{}
type Pmx struct{}

func (t Tournament) name() string { return fmt.Sprintf("tournament(%d)", t.size) }
func (t Tournament) pick(pop []Tour, rng *Rng) int {
	best := rng.below(len(pop))
	for k := 1; k < t.size; k++ {
		c := rng.below(len(pop))
		if pop[c].length < pop[best].length {
			best = c
		}
	}
	return best
}

func (r Rank) name() string { return fmt.Sprintf("rank(%d)", r.bias) }
func (r Rank) pick(pop []Tour, rng *Rng) int {
	i := rng.below(len(pop))
	for k := 1; k < r.bias; k++ {
		j := rng.below(len(pop))
		if j < i {
			i = j
		}
	}
	return i
}

func (OrderX) name() string { return "order" }
func (OrderX) cross(a, b []int, rng *Rng) []int {
	n := len(a)
	i := rng.below(n)
	j := rng.below(n)
	if i > j {
		i, j = j, i
	}
	child := make([]int, n)
	for k := range child {
		child[k] = -1
	}
	used := make([]bool, n)
	for k := i; k <= j; k++ {
		child[k] = a[k]
		used[a[k]] = true
	}
	pos := (j + 1) % n
	for step := 0; step < n; step++ {
		c := b[(j+1+step)%n]
		if !used[c] {
			child[pos] = c
			used[c] = true
			pos = (pos + 1) % n
		}
	}
	return child
}

func (Pmx) name() string { return "pmx" }
func (Pmx) cross(a, b []int, rng *Rng) []int {
	n := len(a)
	i := rng.below(n)
	j := rng.below(n)
	if i > j {
		i, j = j, i
	}
	child := append([]int(nil), b...)
	where := make([]int, n)
	for k := 0; k < n; k++ {
		where[child[k]] = k
	}
	for k := i; k <= j; k++ {
		p := where[a[k]]
		other := child[k]
		child[k] = a[k]
		child[p] = other
		where[other] = p
		where[a[k]] = k
	}
	return child
}

func dist(a, b City) float64 {
	dx := a.x - b.x
	dy := a.y - b.y
	return math.Sqrt(dx*dx + dy*dy)
}

func tourLength(cities []City, order []int) float64 {
	total := 0.0
	n := len(order)
	for k := 0; k < n; k++ {
		total += dist(cities[order[k]], cities[order[(k+1)%n]])
	}
	return total
}

func makeTour(cities []City, order []int) Tour { return Tour{order, tourLength(cities, order)} }

func swapTwo(t []int, i, j int) []int {
	out := append([]int(nil), t...)
	out[i] = t[j]
	out[j] = t[i]
	return out
}

func reverseRun(t []int, i, j int) []int {
	out := append([]int(nil), t...)
	for lo, hi := i, j; lo < hi; lo, hi = lo+1, hi-1 {
		out[lo] = t[hi]
		out[hi] = t[lo]
	}
	return out
}

func moveOne(t []int, i, j int) []int {
	out := append([]int(nil), t...)
	c := out[i]
	out = append(out[:i], out[i+1:]...)
	j = j % (len(out) + 1)
	out = append(out, 0)
	copy(out[j+1:], out[j:])
	out[j] = c
	return out
}

func twoOpt(cities []City, tour Tour) (Tour, int) {
	order := append([]int(nil), tour.order...)
	n := len(order)
	moves := 0
	better := true
	for better {
		better = false
		for i := 0; i < n-1; i++ {
			for j := i + 2; j < n; j++ {
				if i == 0 && j == n-1 {
					continue
				}
				a, b, c, d := cities[order[i]], cities[order[i+1]], cities[order[j]], cities[order[(j+1)%n]]
				before := dist(a, b) + dist(c, d)
				after := dist(a, c) + dist(b, d)
				if after < before-1e-9 {
					for lo, hi := i+1, j; lo < hi; lo, hi = lo+1, hi-1 {
						order[lo], order[hi] = order[hi], order[lo]
					}
					moves++
					better = true
				}
			}
		}
	}
	return makeTour(cities, order), moves
}

func sortTours(p []Tour) {
	sort.SliceStable(p, func(i, j int) bool { return p[i].length < p[j].length })
}

func evolve(w *bufio.Writer, cities []City, sel Selection, cx Crossover, seed int64, gens int) Tour {
	rng := &Rng{seed}
	n := len(cities)
	size, elite := 120, 6
	mutations := []func([]int, int, int) []int{swapTwo, reverseRun, moveOne}
	weights := []int{3, 5, 2}
	var pop []Tour
	for s := 0; s < size; s++ {
		order := make([]int, n)
		for k := range order {
			order[k] = k
		}
		for k := 0; k < n; k++ {
			at := rng.below(n-k) + k
			order[k], order[at] = order[at], order[k]
		}
		pop = append(pop, makeTour(cities, order))
	}
	sortTours(pop)
	for g := 0; g < gens; g++ {
		next := append([]Tour(nil), pop[:elite]...)
		for len(next) < size {
			a := pop[sel.pick(pop, rng)]
			b := pop[sel.pick(pop, rng)]
			child := cx.cross(a.order, b.order, rng)
			if rng.below(100) < 40 {
				wt := rng.below(10)
				m := 0
				for wt >= weights[m] {
					wt -= weights[m]
					m++
				}
				i := rng.below(n)
				j := rng.below(n)
				child = mutations[m](child, i, j)
			}
			next = append(next, makeTour(cities, child))
		}
		sortTours(next)
		pop = next
		if g%500 == 0 {
			fmt.Fprintf(w, "    gen %4d: best %.2f median %.2f\n", g, pop[0].length, pop[size/2].length)
		}
	}
	return pop[0]
}

type result struct {
	label        string
	raw, polished float64
	moves        int
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	rng := &Rng{2463534242}
	var cities []City
	for k := 0; k < 60; k++ {
		x := float64(rng.below(1000))
		y := float64(rng.below(1000))
		cities = append(cities, City{x, y})
	}
	for k := 0; k < 20; k++ {
		cities = append(cities, City{500 + float64(k*7%20), 500 + float64(k*13%20)})
	}
	sels := []Selection{Tournament{3}, Rank{2}}
	cxs := []Crossover{OrderX{}, Pmx{}}
	var results []result
	for _, s := range sels {
		for _, c := range cxs {
			label := s.name() + " + " + c.name()
			fmt.Fprintln(w, label)
			best := evolve(w, cities, s, c, 12345, 2500)
			polished, moves := twoOpt(cities, best)
			fmt.Fprintf(w, "  best %.2f, after 2-opt %.2f in %d moves\n", best.length, polished.length, moves)
			seen := map[int]bool{}
			for _, c2 := range polished.order {
				seen[c2] = true
			}
			fmt.Fprintf(w, "  a permutation: %v\n", len(seen) == len(cities))
			results = append(results, result{label, best.length, polished.length, moves})
		}
	}
	fmt.Fprintln(w, "ranked by polished length, then by raw length:")
	sort.SliceStable(results, func(i, j int) bool {
		if results[i].polished != results[j].polished {
			return results[i].polished < results[j].polished
		}
		return results[i].raw < results[j].raw
	})
	for _, r := range results {
		fmt.Fprintf(w, "  %-24s %9.2f %9.2f %4d\n", r.label, r.polished, r.raw, r.moves)
	}
}
