package main

import (
	"fmt"
	"math"
	"sort"
)

type Vec struct{ x, y float64 }

func add(a, b Vec) Vec           { return Vec{a.x + b.x, a.y + b.y} }
func sub(a, b Vec) Vec           { return Vec{a.x - b.x, a.y - b.y} }
func scale(a Vec, s float64) Vec { return Vec{a.x * s, a.y * s} }
func dot(a, b Vec) float64       { return a.x*b.x + a.y*b.y }

func fmax(a, b float64) float64 {
	if a > b {
		return a
	}
	return b
}
func fmin(a, b float64) float64 {
	if a < b {
		return a
	}
	return b
}

const (
	Circle = iota
	Box
)

type Shape struct {
	kind        int
	r, hw, hh   float64
}

func (s Shape) extent() Vec {
	if s.kind == Circle {
		return Vec{s.r, s.r}
	}
	return Vec{s.hw, s.hh}
}

type Body struct {
	shape          Shape
	pos, vel       Vec
	invMass        float64
	bounce         float64
	calm           int
	asleep         bool
}

type Contact struct {
	a, b   int
	normal Vec
	depth  float64
}

func circleCircle(pa Vec, ra float64, pb Vec, rb float64) (Vec, float64, bool) {
	d := sub(pb, pa)
	dist2 := dot(d, d)
	if dist2 >= (ra+rb)*(ra+rb) {
		return Vec{}, 0, false
	}
	dist := math.Sqrt(dist2)
	if dist == 0 {
		return Vec{0, 1}, ra + rb, true
	}
	return scale(d, 1.0/dist), ra + rb - dist, true
}

func circleBox(pa Vec, r float64, pb Vec, hw, hh float64) (Vec, float64, bool) {
	dx := pa.x - pb.x
	dy := pa.y - pb.y
	cx := fmin(fmax(dx, -hw), hw)
	cy := fmin(fmax(dy, -hh), hh)
	if cx == dx && cy == dy {
		ox := hw - math.Abs(dx)
		oy := hh - math.Abs(dy)
		if ox < oy {
			nx := 1.0
			if dx > 0 {
				nx = -1.0
			}
			return Vec{nx, 0}, ox + r, true
		}
		ny := 1.0
		if dy > 0 {
			ny = -1.0
		}
		return Vec{0, ny}, oy + r, true
	}
	ex := dx - cx
	ey := dy - cy
	d2 := ex*ex + ey*ey
	if d2 >= r*r {
		return Vec{}, 0, false
	}
	d := math.Sqrt(d2)
	return Vec{-ex / d, -ey / d}, r - d, true
}

func boxBox(pa, a, pb, b Vec) (Vec, float64, bool) {
	dx := pb.x - pa.x
	dy := pb.y - pa.y
	ox := a.x + b.x - math.Abs(dx)
	oy := a.y + b.y - math.Abs(dy)
	if ox <= 0 || oy <= 0 {
		return Vec{}, 0, false
	}
	if ox < oy {
		nx := 1.0
		if dx < 0 {
			nx = -1.0
		}
		return Vec{nx, 0}, ox, true
	}
	ny := 1.0
	if dy < 0 {
		ny = -1.0
	}
	return Vec{0, ny}, oy, true
}

func collide(a, b *Body) (Vec, float64, bool) {
	switch {
	case a.shape.kind == Circle && b.shape.kind == Circle:
		return circleCircle(a.pos, a.shape.r, b.pos, b.shape.r)
	case a.shape.kind == Circle:
		return circleBox(a.pos, a.shape.r, b.pos, b.shape.hw, b.shape.hh)
	case b.shape.kind == Circle:
		n, d, ok := circleBox(b.pos, b.shape.r, a.pos, a.shape.hw, a.shape.hh)
		if !ok {
			return n, d, ok
		}
		return scale(n, -1.0), d, true
	}
	return boxBox(a.pos, a.shape.extent(), b.pos, b.shape.extent())
}

type World struct {
	bodies      []Body
	cell        float64
	gravity     Vec
	dt          float64
}

func (w *World) cellKey(x, y float64) (int, int) {
	return int(math.Floor(x / w.cell)), int(math.Floor(y / w.cell))
}

func (w *World) pairs() [][2]int {
	grid := map[[2]int][]int{}
	var order [][2]int
	for i := range w.bodies {
		b := &w.bodies[i]
		e := b.shape.extent()
		lx, ly := w.cellKey(b.pos.x-e.x, b.pos.y-e.y)
		hx, hy := w.cellKey(b.pos.x+e.x, b.pos.y+e.y)
		for cx := lx; cx <= hx; cx++ {
			for cy := ly; cy <= hy; cy++ {
				k := [2]int{cx, cy}
				if _, ok := grid[k]; !ok {
					order = append(order, k)
				}
				grid[k] = append(grid[k], i)
			}
		}
	}
	seen := map[int]bool{}
	var out [][2]int
	n := len(w.bodies)
	for _, k := range order {
		list := grid[k]
		for p := 0; p < len(list); p++ {
			for q := p + 1; q < len(list); q++ {
				i, j := list[p], list[q]
				if i > j {
					i, j = j, i
				}
				a, b := &w.bodies[i], &w.bodies[j]
				if (a.invMass == 0 || a.asleep) && (b.invMass == 0 || b.asleep) {
					continue
				}
				if seen[i*n+j] {
					continue
				}
				seen[i*n+j] = true
				out = append(out, [2]int{i, j})
			}
		}
	}
	sort.Slice(out, func(x, y int) bool {
		if out[x][0] != out[y][0] {
			return out[x][0] < out[y][0]
		}
		return out[x][1] < out[y][1]
	})
	return out
}

func (w *World) wake(i int) {
	if w.bodies[i].invMass > 0 {
		w.bodies[i].asleep = false
		w.bodies[i].calm = 0
	}
}

func (w *World) step() (int, float64) {
	for i := range w.bodies {
		b := &w.bodies[i]
		if b.invMass > 0 && !b.asleep {
			b.vel = add(b.vel, scale(w.gravity, w.dt))
		}
	}
	var contacts []Contact
	for _, p := range w.pairs() {
		if n, d, ok := collide(&w.bodies[p[0]], &w.bodies[p[1]]); ok {
			contacts = append(contacts, Contact{p[0], p[1], n, d})
		}
	}
	deepest := 0.0
	for _, c := range contacts {
		deepest = fmax(deepest, c.depth)
		rel := sub(w.bodies[c.b].vel, w.bodies[c.a].vel)
		if dot(rel, rel) > 0.25 {
			w.wake(c.a)
			w.wake(c.b)
		}
	}
	for it := 0; it < 6; it++ {
		for _, c := range contacts {
			a, b := &w.bodies[c.a], &w.bodies[c.b]
			total := a.invMass + b.invMass
			if total == 0 {
				continue
			}
			rel := sub(b.vel, a.vel)
			vn := dot(rel, c.normal)
			if vn >= 0 {
				continue
			}
			e := fmin(a.bounce, b.bounce)
			jn := -(1.0 + e) * vn / total
			imp := scale(c.normal, jn)
			t := Vec{-c.normal.y, c.normal.x}
			vt := dot(rel, t)
			jt := fmin(fmax(-vt/total, -0.4*jn), 0.4*jn)
			imp = add(imp, scale(t, jt))
			a.vel = sub(a.vel, scale(imp, a.invMass))
			b.vel = add(b.vel, scale(imp, b.invMass))
		}
	}
	for _, c := range contacts {
		a, b := &w.bodies[c.a], &w.bodies[c.b]
		total := a.invMass + b.invMass
		if total == 0 {
			continue
		}
		fix := scale(c.normal, fmax(c.depth-0.01, 0.0)/total*0.4)
		if !a.asleep {
			a.pos = sub(a.pos, scale(fix, a.invMass))
		}
		if !b.asleep {
			b.pos = add(b.pos, scale(fix, b.invMass))
		}
	}
	for i := range w.bodies {
		b := &w.bodies[i]
		if b.invMass == 0 || b.asleep {
			continue
		}
		b.pos = add(b.pos, scale(b.vel, w.dt))
		if dot(b.vel, b.vel) < 0.01 {
			b.calm++
			if b.calm > 40 {
				b.asleep = true
				b.vel = Vec{}
			}
		} else {
			b.calm = 0
		}
	}
	return len(contacts), deepest
}

func (w *World) energy() float64 {
	e := 0.0
	for _, b := range w.bodies {
		if b.invMass > 0 {
			e += 0.5/b.invMass*dot(b.vel, b.vel) + (1.0/b.invMass)*9.8*b.pos.y
		}
	}
	return e
}

type Rng struct{ s int }

func (r *Rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s / 16) % n
}
func (r *Rng) unit() float64 { return float64(r.next(1000000)) / 1000000.0 }

func main() {
	rng := &Rng{5150}
	var bodies []Body
	for _, s := range [][2]Vec{{{20, -1}, {21, 1}}, {{-1, 20}, {1, 21}}, {{41, 20}, {1, 21}}, {{10, 8}, {5, 0.3}}, {{30, 12}, {6, 0.3}}, {{20, 4}, {2, 2}}} {
		bodies = append(bodies, Body{shape: Shape{kind: Box, hw: s[1].x, hh: s[1].y}, pos: s[0], bounce: 0.2})
	}
	for k := 0; k < 700; k++ {
		x := 1.5 + rng.unit()*37.0
		y := 16.0 + float64(k/20)*1.1 + rng.unit()
		vel := Vec{rng.unit()*4.0 - 2.0, 0}
		if k%4 == 3 {
			hw := 0.3 + rng.unit()*0.3
			hh := 0.3 + rng.unit()*0.3
			bodies = append(bodies, Body{shape: Shape{kind: Box, hw: hw, hh: hh}, pos: Vec{x, y}, vel: vel, invMass: 1.0 / (4.0 * hw * hh), bounce: 0.1})
		} else {
			r := 0.25 + rng.unit()*0.25
			bodies = append(bodies, Body{shape: Shape{kind: Circle, r: r}, pos: Vec{x, y}, vel: vel, invMass: 1.0 / (3.14159 * r * r), bounce: 0.3})
		}
	}
	w := &World{bodies: bodies, cell: 1.25, gravity: Vec{0, -9.8}, dt: 1.0 / 120.0}
	fmt.Printf("%d bodies, energy %.3f\n", len(w.bodies), w.energy())
	all := 0
	for s := 1; s <= 600; s++ {
		n, deepest := w.step()
		all += n
		if s%100 == 0 {
			sleeping := 0
			for _, b := range w.bodies {
				if b.asleep {
					sleeping++
				}
			}
			fmt.Printf("step %d: %d contacts, deepest %.4f, energy %.3f, %d asleep\n", s, n, deepest, w.energy(), sleeping)
		}
	}
	check := 0
	lowest := 1000.0
	escaped := 0
	for _, b := range w.bodies {
		if b.invMass > 0 {
			check = (check*31 + int(math.Floor(b.pos.x*1000.0)) + 7*int(math.Floor(b.pos.y*1000.0))) % 1000000007
			lowest = fmin(lowest, b.pos.y)
			if b.pos.x < 0 || b.pos.x > 40 || b.pos.y < 0 {
				escaped++
			}
		}
	}
	fmt.Printf("%d contacts in all, lowest centre %.4f, %d outside the bin, checksum %d\n", all, lowest, escaped, check)
}
