// Ordinary differential equations stepped by the usual integrators over
// states kept in lists of floats, each system a function literal: the
// Lorenz attractor by Euler, the midpoint rule and RK4 (chaos pulls them
// apart); an eccentric Kepler orbit by Euler, RK4 and velocity Verlet, with
// the drift of energy and angular momentum after many turns (Verlet's
// energy stays bounded); and a stiff-ish Van der Pol oscillator by
// Runge-Kutta-Fehlberg 4(5) with step-size control, counting steps taken
// and rejected, checked against fine fixed-step RK4.
package main

import (
	"fmt"
	"math"
	"os"
	"strconv"
	"strings"
)

type sys func(t float64, y []float64) []float64
type stepper func(f sys, t float64, y []float64, h float64) []float64

func lin(y []float64, h float64, ks [][]float64, cs []float64) []float64 {
	out := make([]float64, 0, len(y))
	for j := range y {
		s := 0.0
		for i := range ks {
			s += cs[i] * ks[i][j]
		}
		out = append(out, y[j]+h*s)
	}
	return out
}

func euler(f sys, t float64, y []float64, h float64) []float64 {
	return lin(y, h, [][]float64{f(t, y)}, []float64{1.0})
}

func midpoint(f sys, t float64, y []float64, h float64) []float64 {
	k1 := f(t, y)
	k2 := f(t+h/2.0, lin(y, h/2.0, [][]float64{k1}, []float64{1.0}))
	return lin(y, h, [][]float64{k2}, []float64{1.0})
}

func rk4(f sys, t float64, y []float64, h float64) []float64 {
	k1 := f(t, y)
	k2 := f(t+h/2.0, lin(y, h/2.0, [][]float64{k1}, []float64{1.0}))
	k3 := f(t+h/2.0, lin(y, h/2.0, [][]float64{k2}, []float64{1.0}))
	k4 := f(t+h, lin(y, h, [][]float64{k3}, []float64{1.0}))
	return lin(y, h/6.0, [][]float64{k1, k2, k3, k4}, []float64{1.0, 2.0, 2.0, 1.0})
}

func run(f sys, step stepper, y0 []float64, h float64, steps int) []float64 {
	y := y0
	for k := 0; k < steps; k++ {
		y = step(f, float64(k)*h, y, h)
	}
	return y
}

func show(y []float64) string {
	parts := make([]string, len(y))
	for i, v := range y {
		w := v
		if math.Abs(v) < 0.0000000005 {
			w = 0.0
		}
		parts[i] = fmt.Sprintf("%.9f", w)
	}
	return "(" + strings.Join(parts, ", ") + ")"
}

type adaptive struct {
	y               []float64
	taken, rejected int
}

type ks = [][]float64
type cs = []float64

func rkf45(f sys, y0 []float64, tEnd, tol float64) adaptive {
	t, y, h := 0.0, y0, 0.01
	taken, rejected := 0, 0
	for t < tEnd {
		if t+h > tEnd {
			h = tEnd - t
		}
		k1 := f(t, y)
		k2 := f(t+h/4.0, lin(y, h, ks{k1}, cs{1.0 / 4.0}))
		k3 := f(t+3.0*h/8.0, lin(y, h, ks{k1, k2}, cs{3.0 / 32.0, 9.0 / 32.0}))
		k4 := f(t+12.0*h/13.0, lin(y, h, ks{k1, k2, k3}, cs{1932.0 / 2197.0, -7200.0 / 2197.0, 7296.0 / 2197.0}))
		k5 := f(t+h, lin(y, h, ks{k1, k2, k3, k4}, cs{439.0 / 216.0, -8.0, 3680.0 / 513.0, -845.0 / 4104.0}))
		k6 := f(t+h/2.0, lin(y, h, ks{k1, k2, k3, k4, k5}, cs{-8.0 / 27.0, 2.0, -3544.0 / 2565.0, 1859.0 / 4104.0, -11.0 / 40.0}))
		y4 := lin(y, h, ks{k1, k3, k4, k5}, cs{25.0 / 216.0, 1408.0 / 2565.0, 2197.0 / 4104.0, -1.0 / 5.0})
		y5 := lin(y, h, ks{k1, k3, k4, k5, k6}, cs{16.0 / 135.0, 6656.0 / 12825.0, 28561.0 / 56430.0, -9.0 / 50.0, 2.0 / 55.0})
		err := 0.0
		for j := range y {
			d := math.Abs(y5[j] - y4[j])
			if d > err {
				err = d
			}
		}
		if err <= tol {
			t += h
			y = y5
			taken++
		} else {
			rejected++
		}
		factor := 5.0
		if err != 0.0 {
			factor = 0.9 * math.Sqrt(math.Sqrt(tol/err))
		}
		if factor > 5.0 {
			factor = 5.0
		}
		if factor < 0.2 {
			factor = 0.2
		}
		h = h * factor
	}
	return adaptive{y, taken, rejected}
}

func energy(y []float64) float64 {
	return (y[2]*y[2]+y[3]*y[3])/2.0 - 1.0/math.Sqrt(y[0]*y[0]+y[1]*y[1])
}

func momentum(y []float64) float64 { return y[0]*y[3] - y[1]*y[2] }

func verlet(y0 []float64, h float64, steps int) []float64 {
	x, y, vx, vy := y0[0], y0[1], y0[2], y0[3]
	r3 := (x*x + y*y) * math.Sqrt(x*x+y*y)
	ax, ay := -x/r3, -y/r3
	for s := 0; s < steps; s++ {
		x += h*vx + h*h/2.0*ax
		y += h*vy + h*h/2.0*ay
		r3 = (x*x + y*y) * math.Sqrt(x*x+y*y)
		nx, ny := -x/r3, -y/r3
		vx += h / 2.0 * (ax + nx)
		vy += h / 2.0 * (ay + ny)
		ax, ay = nx, ny
	}
	return []float64{x, y, vx, vy}
}

func main() {
	scale := 100
	if len(os.Args) > 1 {
		if v, err := strconv.Atoi(os.Args[1]); err == nil {
			scale = v
		}
	}
	lorenz := func(t float64, y []float64) []float64 {
		return []float64{10.0 * (y[1] - y[0]), y[0]*(28.0-y[2]) - y[1], y[0]*y[1] - 8.0/3.0*y[2]}
	}
	start := []float64{1.0, 1.0, 1.0}
	steps := 1000 * scale
	fmt.Printf("lorenz to t=%d by h=0.001:\n", steps/1000)
	fmt.Printf("  euler    %s\n", show(run(lorenz, euler, start, 0.001, steps)))
	fmt.Printf("  midpoint %s\n", show(run(lorenz, midpoint, start, 0.001, steps)))
	fmt.Printf("  rk4      %s\n", show(run(lorenz, rk4, start, 0.001, steps)))
	for _, t := range []int{1, 2, 5} {
		a := run(lorenz, rk4, start, 0.001, 1000*t)
		b := run(lorenz, rk4, start, 0.0005, 2000*t)
		fmt.Printf("  rk4 at t=%d, h against h/2: %s\n", t, show(lin(a, -1.0, [][]float64{b}, []float64{1.0})))
	}
	e := 0.6
	kepler := func(t float64, y []float64) []float64 {
		return []float64{y[2], y[3], -y[0] / ((y[0]*y[0] + y[1]*y[1]) * math.Sqrt(y[0]*y[0]+y[1]*y[1])), -y[1] / ((y[0]*y[0] + y[1]*y[1]) * math.Sqrt(y[0]*y[0]+y[1]*y[1]))}
	}
	orbit := []float64{1.0 - e, 0.0, 0.0, math.Sqrt((1.0 + e) / (1.0 - e))}
	turns := scale
	per := 2000
	h := 6.283185307179586 / float64(per)
	e0 := energy(orbit)
	l0 := momentum(orbit)
	fmt.Printf("kepler e=%.1f, %d turns of %d steps: energy %.9f, momentum %.9f\n", e, turns, per, e0, l0)
	names := []string{"euler", "rk4", "verlet"}
	ys := [][]float64{run(kepler, euler, orbit, h, per*turns), run(kepler, rk4, orbit, h, per*turns), verlet(orbit, h, per*turns)}
	for i, y := range ys {
		fmt.Printf("  %-7s at %s, energy drift %.9f, momentum drift %.9f\n", names[i], show(y), energy(y)-e0, momentum(y)-l0)
	}
	mu := 5.0
	vdp := func(t float64, y []float64) []float64 {
		return []float64{y[1], mu*(1.0-y[0]*y[0])*y[1] - y[0]}
	}
	tEnd := float64(scale)
	for _, tol := range []float64{0.000001, 0.00000001} {
		a := rkf45(vdp, []float64{2.0, 0.0}, tEnd, tol)
		fmt.Printf("van der pol mu=%.1f to t=%.1f, tol %.8f: %s in %d steps, %d rejected\n", mu, tEnd, tol, show(a.y), a.taken, a.rejected)
	}
	fine := run(vdp, rk4, []float64{2.0, 0.0}, 0.0001, scale*10000)
	fmt.Printf("  rk4 by h=0.0001: %s\n", show(fine))
}
