package main

import (
	"fmt"
	"os"
	"strconv"
	"strings"
)

type Rng struct{ s int }

func (r *Rng) unit() float64 {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return float64(r.s) / 2147483648.0
}

type Particle struct {
	pos, vel, best []float64
	bestF          float64
}

func iterArg(d int) int {
	if len(os.Args) < 2 {
		return d
	}
	if v, err := strconv.Atoi(os.Args[1]); err == nil {
		return v
	}
	return d
}

func cost(f int, x []float64) float64 {
	s := 0.0
	if f == 0 {
		for _, v := range x {
			s += v * v
		}
	} else if f == 1 {
		for i := 0; i < len(x)-1; i++ {
			a := x[i+1] - x[i]*x[i]
			b := 1.0 - x[i]
			s += 100.0*a*a + b*b
		}
	} else {
		for _, v := range x {
			s += v*v*v*v - 16.0*v*v + 5.0*v
		}
		s = s * 0.5
	}
	return s
}

func clone(x []float64) []float64 { return append([]float64(nil), x...) }

func solve(f int, name string, dims, count, steps int, rng *Rng) {
	lim, vmax := 5.0, 1.0
	var swarm []Particle
	gbest := make([]float64, dims)
	gbestF := 1.0e300
	for i := 0; i < count; i++ {
		pos := make([]float64, dims)
		for d := range pos {
			pos[d] = (rng.unit()*2.0 - 1.0) * lim
		}
		vel := make([]float64, dims)
		for d := range vel {
			vel[d] = (rng.unit()*2.0 - 1.0) * vmax
		}
		c := cost(f, pos)
		if c < gbestF {
			gbestF = c
			gbest = clone(pos)
		}
		swarm = append(swarm, Particle{pos, vel, clone(pos), c})
	}
	w, c1, c2 := 0.72, 1.49, 1.49
	for step := 1; step <= steps; step++ {
		for p := 0; p < count; p++ {
			q := &swarm[p]
			for d := 0; d < dims; d++ {
				r1 := rng.unit()
				r2 := rng.unit()
				x := q.pos[d]
				v := w*q.vel[d] + c1*r1*(q.best[d]-x) + c2*r2*(gbest[d]-x)
				v = minOf(maxOf(v, -vmax), vmax)
				q.vel[d] = v
				q.pos[d] = minOf(maxOf(x+v, -lim), lim)
			}
			c := cost(f, q.pos)
			if c < q.bestF {
				q.bestF = c
				q.best = clone(q.pos)
				if c < gbestF {
					gbestF = c
					gbest = clone(q.pos)
				}
			}
		}
		if step%(steps/4) == 0 {
			fmt.Printf("%s step %d: best %.6f\n", name, step, gbestF)
		}
	}
	var head []string
	for _, v := range gbest[:4] {
		head = append(head, fmt.Sprintf("%.3f", v))
	}
	fmt.Printf("%s at [%s, ...]\n", name, strings.Join(head, ", "))
}

func main() {
	steps := iterArg(8000)
	rng := &Rng{12345}
	for f, name := range []string{"sphere", "rosenbrock", "styblinski"} {
		solve(f, name, 24, 64, steps, rng)
	}
}

func minOf(a, b float64) float64 {
	if a < b {
		return a
	}
	return b
}

func maxOf(a, b float64) float64 {
	if a > b {
		return a
	}
	return b
}
