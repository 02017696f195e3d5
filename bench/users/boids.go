package main

import (
	"fmt"
	"math"
	"runtime"
	"sync"
)

type Vec struct{ x, y float64 }

func (a Vec) add(o Vec) Vec       { return Vec{a.x + o.x, a.y + o.y} }
func (a Vec) sub(o Vec) Vec       { return Vec{a.x - o.x, a.y - o.y} }
func (a Vec) scale(k float64) Vec { return Vec{a.x * k, a.y * k} }
func (a Vec) len() float64        { return math.Sqrt(a.x*a.x + a.y*a.y) }
func (a Vec) limit(most float64) Vec {
	l := a.len()
	if l > most {
		return a.scale(most / l)
	}
	return a
}

type Boid struct{ pos, vel Vec }

type Rules struct {
	size, sight, near, maxSpeed, separation, alignment, cohesion, fear float64
}

func wrapDelta(a, b, size float64) float64 {
	d := b - a
	if d > size/2.0 {
		d -= size
	} else if d < -size/2.0 {
		d += size
	}
	return d
}

func wrap(v, size float64) float64 {
	if v < 0.0 {
		return v + size
	}
	if v >= size {
		return v - size
	}
	return v
}

func offset(a, b Vec, size float64) Vec {
	return Vec{wrapDelta(a.x, b.x, size), wrapDelta(a.y, b.y, size)}
}

func steer(flock []Boid, i int, predators []Vec, r *Rules) Boid {
	me := flock[i]
	var away, heading, centre Vec
	seen := 0
	for j := range flock {
		if j == i {
			continue
		}
		d := offset(me.pos, flock[j].pos, r.size)
		dist2 := d.x*d.x + d.y*d.y
		if dist2 > r.sight*r.sight {
			continue
		}
		seen++
		heading = heading.add(flock[j].vel)
		centre = centre.add(d)
		if dist2 < r.near*r.near && dist2 > 0.0 {
			away = away.sub(d.scale(1.0 / dist2))
		}
	}
	acc := away.scale(r.separation)
	if seen > 0 {
		k := 1.0 / float64(seen)
		acc = acc.add(heading.scale(k).sub(me.vel).scale(r.alignment))
		acc = acc.add(centre.scale(k).scale(r.cohesion))
	}
	for _, p := range predators {
		d := offset(me.pos, p, r.size)
		dist := d.len()
		if dist < r.sight*2.0 && dist > 0.0 {
			acc = acc.sub(d.scale(r.fear / (dist * dist)))
		}
	}
	vel := me.vel.add(acc).limit(r.maxSpeed)
	pos := me.pos.add(vel)
	return Boid{Vec{wrap(pos.x, r.size), wrap(pos.y, r.size)}, vel}
}

func centreOf(flock []Boid, size float64) Vec {
	origin := flock[0].pos
	var sum Vec
	for _, b := range flock {
		sum = sum.add(offset(origin, b.pos, size))
	}
	c := origin.add(sum.scale(1.0 / float64(len(flock))))
	return Vec{wrap(c.x, size), wrap(c.y, size)}
}

func find(parent []int, x int) int {
	r := x
	for parent[r] != r {
		r = parent[r]
	}
	for y := x; parent[y] != r; {
		next := parent[y]
		parent[y] = r
		y = next
	}
	return r
}

func largestCluster(flock []Boid, touch, size float64) int {
	n := len(flock)
	parent := make([]int, n)
	for i := range parent {
		parent[i] = i
	}
	for i := 0; i < n; i++ {
		for j := i + 1; j < n; j++ {
			d := offset(flock[i].pos, flock[j].pos, size)
			if d.x*d.x+d.y*d.y < touch*touch {
				a := find(parent, i)
				b := find(parent, j)
				if a != b {
					parent[a] = b
				}
			}
		}
	}
	sizes := map[int]int{}
	for i := 0; i < n; i++ {
		sizes[find(parent, i)]++
	}
	best := 0
	for _, c := range sizes {
		if c > best {
			best = c
		}
	}
	return best
}

type Rng struct{ state int }

func (r *Rng) unit() float64 {
	r.state = (r.state*1103515245 + 12345) % 2147483648
	return float64(r.state/65536) / 32768.0
}

func main() {
	r := &Rules{400.0, 25.0, 8.0, 3.0, 1.5, 0.05, 0.01, 40.0}
	rng := &Rng{2027}
	var flock []Boid
	for k := 0; k < 700; k++ {
		px := rng.unit() * r.size
		py := rng.unit() * r.size
		vx := rng.unit()*2.0 - 1.0
		vy := rng.unit()*2.0 - 1.0
		flock = append(flock, Boid{Vec{px, py}, Vec{vx, vy}})
	}
	predators := []Vec{{0.0, 0.0}, {200.0, 100.0}}
	workers := runtime.GOMAXPROCS(0)
	for step := 1; step <= 150; step++ {
		prev := flock
		flock = make([]Boid, len(prev))
		var wg sync.WaitGroup
		chunk := (len(prev) + workers - 1) / workers
		for w := 0; w < workers; w++ {
			lo, hi := w*chunk, (w+1)*chunk
			if hi > len(prev) {
				hi = len(prev)
			}
			if lo >= hi {
				break
			}
			wg.Add(1)
			go func(lo, hi int) {
				defer wg.Done()
				for i := lo; i < hi; i++ {
					flock[i] = steer(prev, i, predators, r)
				}
			}(lo, hi)
		}
		wg.Wait()
		c := centreOf(flock, r.size)
		for k := range predators {
			toward := offset(predators[k], c, r.size).limit(1.5 + float64(k)*0.5)
			p := predators[k].add(toward)
			predators[k] = Vec{wrap(p.x, r.size), wrap(p.y, r.size)}
		}
		if step%25 == 0 {
			speed, spread := 0.0, 0.0
			for _, b := range flock {
				speed += b.vel.len()
				spread += offset(c, b.pos, r.size).len()
			}
			n := float64(len(flock))
			big := largestCluster(flock, 6.0, r.size)
			fmt.Printf("step %3d: centre (%.3f, %.3f) speed %.4f spread %.3f cluster %d\n", step, c.x, c.y, speed/n, spread/n, big)
		}
	}
}
