package main

import (
	"fmt"
	"math"
	"sort"
)

type Body struct {
	x, y, z, vx, vy, vz, mass float64
}

var seed = 31

func rnd() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

func unit() float64 {
	return float64(rnd())/32768.0 - 0.5
}

func energy(bodies []Body) float64 {
	e := 0.0
	for i, b := range bodies {
		e += 0.5 * b.mass * (b.vx*b.vx + b.vy*b.vy + b.vz*b.vz)
		for j := i + 1; j < len(bodies); j++ {
			c := bodies[j]
			dx := b.x - c.x
			dy := b.y - c.y
			dz := b.z - c.z
			e -= b.mass * c.mass / math.Sqrt(dx*dx+dy*dy+dz*dz+0.01)
		}
	}
	return e
}

func step(bodies []Body, dt float64) {
	n := len(bodies)
	for i := 0; i < n; i++ {
		for j := i + 1; j < n; j++ {
			dx := bodies[i].x - bodies[j].x
			dy := bodies[i].y - bodies[j].y
			dz := bodies[i].z - bodies[j].z
			d2 := dx*dx + dy*dy + dz*dz + 0.01
			mag := dt / (d2 * math.Sqrt(d2))
			mi := bodies[i].mass * mag
			mj := bodies[j].mass * mag
			bodies[i].vx -= dx * mj
			bodies[i].vy -= dy * mj
			bodies[i].vz -= dz * mj
			bodies[j].vx += dx * mi
			bodies[j].vy += dy * mi
			bodies[j].vz += dz * mi
		}
	}
	for i := range bodies {
		b := &bodies[i]
		b.x += dt * b.vx
		b.y += dt * b.vy
		b.z += dt * b.vz
	}
}

func main() {
	bodies := []Body{{0, 0, 0, 0, 0, 0, 1000}}
	for k := 0; k < 299; k++ {
		x := unit() * 20.0
		y := unit() * 20.0
		z := unit() * 2.0
		r := math.Sqrt(x*x+y*y+z*z) + 0.1
		v := math.Sqrt(1000.0 / r)
		bodies = append(bodies, Body{x, y, z, -y / r * v, x / r * v, 0, 0.5 + unit() + 0.5})
	}
	fmt.Printf("energy before %.9f\n", energy(bodies))
	for s := 0; s < 1000; s++ {
		step(bodies, 0.0005)
	}
	fmt.Printf("energy after  %.9f\n", energy(bodies))
	mx, my, mz, m := 0.0, 0.0, 0.0, 0.0
	for _, b := range bodies {
		mx += b.x * b.mass
		my += b.y * b.mass
		mz += b.z * b.mass
		m += b.mass
	}
	fmt.Printf("centre of mass %.6f %.6f %.6f\n", mx/m, my/m, mz/m)
	far := append([]Body(nil), bodies...)
	sort.SliceStable(far, func(i, j int) bool {
		return -(far[i].x*far[i].x + far[i].y*far[i].y) < -(far[j].x*far[j].x + far[j].y*far[j].y)
	})
	fmt.Printf("farthest at %.4f %.4f\n", far[0].x, far[0].y)
}
