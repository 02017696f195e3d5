package main

import "fmt"

type Particle struct {
	x, y, z, vx, vy, vz float64
}

func next(seed int) int { return (seed * 16807) % 2147483647 }

func step(ps []Particle, dt float64) {
	for i := range ps {
		p := &ps[i]
		p.vy -= 9.81 * dt
		p.x += p.vx * dt
		p.y += p.vy * dt
		p.z += p.vz * dt
		if p.x < 0.0 || p.x > 1.0 {
			p.vx = -p.vx
		}
		if p.y < 0.0 {
			p.y = -p.y
			p.vy = -0.9 * p.vy
		}
		if p.z < 0.0 || p.z > 1.0 {
			p.vz = -p.vz
		}
	}
}

func main() {
	seed := 7
	ps := make([]Particle, 0)
	for i := 0; i < 4096; i++ {
		var v [5]float64
		for k := 0; k < 5; k++ {
			seed = next(seed)
			v[k] = float64(seed) / 2147483647.0
		}
		ps = append(ps, Particle{v[0], v[1], v[2], v[3] - 0.5, 0.0, v[4] - 0.5})
	}
	for t := 0; t < 20000; t++ {
		step(ps, 0.001)
	}
	sum := 0.0
	for _, p := range ps {
		sum += p.x + p.y + p.z + p.vx + p.vy + p.vz
	}
	fmt.Printf("%.9f\n", sum)
}
