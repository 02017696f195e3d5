package main

import (
	"fmt"
	"math"
)

type City struct{ x, y float64 }

type Rng struct{ s uint64 }

func (r *Rng) next() int {
	r.s = r.s*6364136223846793005 + 1442695040888963407
	return int((r.s >> 11) & 0x1fffffffffffff)
}

func (r *Rng) unit() float64 { return float64(r.next()) / 9007199254740992.0 }

func (r *Rng) below(n int) int { return r.next() % n }

type Cooling interface {
	name() string
	temp(step, steps int) float64
}

func describe(c Cooling, steps int) string {
	return fmt.Sprintf("%s: %.2f -> %.4f", c.name(), c.temp(0, steps), c.temp(steps-1, steps))
}

type Geometric struct{ start, end float64 }

func (g Geometric) name() string { return "geometric" }
func (g Geometric) temp(step, steps int) float64 {
	return g.start * math.Pow(g.end/g.start, float64(step)/float64(steps))
}

type Linear struct{ start float64 }

func (l Linear) name() string { return "linear" }
func (l Linear) temp(step, steps int) float64 {
	return l.start*(1.0-float64(step)/float64(steps)) + 0.001
}

func distTable(cs []City) []float64 {
	n := len(cs)
	d := make([]float64, n*n)
	for i := 0; i < n; i++ {
		for j := 0; j < n; j++ {
			dx := cs[i].x - cs[j].x
			dy := cs[i].y - cs[j].y
			d[i*n+j] = math.Sqrt(dx*dx + dy*dy)
		}
	}
	return d
}

func tourLen(t []int, d []float64, n int) float64 {
	s := 0.0
	for i := 0; i < n; i++ {
		s += d[t[i]*n+t[(i+1)%n]]
	}
	return s
}

func greedy(d []float64, n int) []int {
	seen := make([]bool, n)
	t := []int{0}
	seen[0] = true
	for k := 1; k < n; k++ {
		last := t[len(t)-1]
		best := -1
		for j := 0; j < n; j++ {
			if !seen[j] && (best < 0 || d[last*n+j] < d[last*n+best]) {
				best = j
			}
		}
		seen[best] = true
		t = append(t, best)
	}
	return t
}

type Outcome struct {
	len              float64
	accepted, uphill int
	best             float64
}

func anneal(c Cooling, d []float64, n, steps int, rng *Rng, t []int) Outcome {
	cur := tourLen(t, d, n)
	best := cur
	accepted, uphill := 0, 0
	for step := 0; step < steps; step++ {
		i := rng.below(n)
		j := rng.below(n)
		if i == j {
			continue
		}
		if i > j {
			i, j = j, i
		}
		if i == 0 && j == n-1 {
			continue
		}
		a, b, c2, e := t[(i+n-1)%n], t[i], t[j], t[(j+1)%n]
		delta := d[a*n+c2] + d[b*n+e] - d[a*n+b] - d[c2*n+e]
		temp := c.temp(step, steps)
		take := delta <= 0.0 || rng.unit() < math.Exp(-delta/temp)
		if take {
			if delta > 0.0 {
				uphill++
			}
			accepted++
			for lo, hi := i, j; lo < hi; lo, hi = lo+1, hi-1 {
				t[lo], t[hi] = t[hi], t[lo]
			}
			cur += delta
			if cur < best {
				best = cur
			}
		}
	}
	return Outcome{cur, accepted, uphill, best}
}

func report(c Cooling, cities []City, d []float64, steps int, seed uint64) {
	n := len(cities)
	rng := &Rng{seed}
	t := make([]int, n)
	for i := range t {
		t[i] = i
	}
	o := anneal(c, d, n, steps, rng, t)
	fresh := tourLen(t, d, n)
	seen := map[int]bool{}
	for _, x := range t {
		seen[x] = true
	}
	fmt.Println(describe(c, steps))
	fmt.Printf("  length %.3f (recomputed %.3f, drift below 1e-6: %v), best seen %.3f\n", o.len, fresh, math.Abs(o.len-fresh) < 0.000001, o.best)
	fmt.Printf("  accepted %d moves, %d uphill; visits %d cities; starts [%d, %d, %d, %d, %d, %d]\n", o.accepted, o.uphill, len(seen), t[0], t[1], t[2], t[3], t[4], t[5])
}

func main() {
	rng := &Rng{12345}
	n := 250
	cities := make([]City, n)
	for i := range cities {
		x := rng.unit() * 1000.0
		y := rng.unit() * 1000.0
		cities[i] = City{x, y}
	}
	d := distTable(cities)
	id := make([]int, n)
	for i := range id {
		id[i] = i
	}
	fmt.Printf("cities %d, first at (%.3f, %.3f), identity tour %.3f\n", n, cities[0].x, cities[0].y, tourLen(id, d, n))
	g := greedy(d, n)
	fmt.Printf("greedy tour %.3f\n", tourLen(g, d, n))
	steps := 3000000
	report(Geometric{200.0, 0.05}, cities, d, steps, 1)
	report(Linear{100.0}, cities, d, steps, 2)
}
