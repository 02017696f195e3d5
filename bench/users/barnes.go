package main

import (
	"fmt"
	"math"
)

type Body struct{ x, y, vx, vy, m float64 }

type Node struct {
	cx, cy, half, mass, mx, my float64
	body                       int
	kids                       []int
}

type Tree struct {
	nodes  []Node
	bodies []Body
}

type Rng struct{ state uint64 }

func (r *Rng) float() float64 {
	r.state = (r.state*6364136223846793005 + 1442695040888963407) & 0x7fffffffffffffff
	return float64(r.state>>11) / 4503599627370496.0
}

func leaf(cx, cy, half float64) Node {
	return Node{cx: cx, cy: cy, half: half, body: -1}
}

func quadrant(n *Node, x, y float64) int {
	q := 0
	if x >= n.cx {
		q++
	}
	if y >= n.cy {
		q += 2
	}
	return q
}

func (t *Tree) split(i int) {
	n := t.nodes[i]
	h := n.half / 2.0
	kids := make([]int, 0, 4)
	for q := 0; q < 4; q++ {
		dx, dy := -h, -h
		if q&1 != 0 {
			dx = h
		}
		if q&2 != 0 {
			dy = h
		}
		kids = append(kids, len(t.nodes))
		t.nodes = append(t.nodes, leaf(n.cx+dx, n.cy+dy, h))
	}
	t.nodes[i].kids = kids
}

func (t *Tree) insert(b int) {
	x, y := t.bodies[b].x, t.bodies[b].y
	i, depth := 0, 0
	for {
		if len(t.nodes[i].kids) == 0 {
			if t.nodes[i].body < 0 {
				t.nodes[i].body = b
				return
			}
			if depth > 40 {
				return
			}
			old := t.nodes[i].body
			t.nodes[i].body = -1
			t.split(i)
			ob := t.bodies[old]
			q := quadrant(&t.nodes[i], ob.x, ob.y)
			t.nodes[t.nodes[i].kids[q]].body = old
		}
		i = t.nodes[i].kids[quadrant(&t.nodes[i], x, y)]
		depth++
	}
}

func (t *Tree) summarise(i int) {
	n := t.nodes[i]
	if len(n.kids) == 0 {
		if n.body >= 0 {
			b := t.bodies[n.body]
			t.nodes[i].mass = b.m
			t.nodes[i].mx = b.x
			t.nodes[i].my = b.y
		}
		return
	}
	m, sx, sy := 0.0, 0.0, 0.0
	for _, k := range n.kids {
		t.summarise(k)
		c := &t.nodes[k]
		m += c.mass
		sx += c.mass * c.mx
		sy += c.mass * c.my
	}
	t.nodes[i].mass = m
	if m > 0 {
		t.nodes[i].mx = sx / m
		t.nodes[i].my = sy / m
	}
}

func build(bodies []Body) *Tree {
	lo, hi := 1.0e300, -1.0e300
	for _, b := range bodies {
		lo = math.Min(math.Min(lo, b.x), b.y)
		hi = math.Max(math.Max(hi, b.x), b.y)
	}
	half := (hi-lo)/2.0 + 1.0e-9
	t := &Tree{nodes: []Node{leaf(lo+half, lo+half, half)}, bodies: bodies}
	for b := range bodies {
		t.insert(b)
	}
	t.summarise(0)
	return t
}

const soft = 0.0025
const theta = 0.5

func (t *Tree) force(b int) (float64, float64) {
	me := t.bodies[b]
	ax, ay := 0.0, 0.0
	stack := []int{0}
	for len(stack) > 0 {
		i := stack[len(stack)-1]
		stack = stack[:len(stack)-1]
		n := &t.nodes[i]
		if n.mass == 0 || n.body == b {
			continue
		}
		dx := n.mx - me.x
		dy := n.my - me.y
		d2 := dx*dx + dy*dy + soft
		if len(n.kids) == 0 || (2.0*n.half)*(2.0*n.half) < theta*theta*d2 {
			inv := n.mass / (d2 * math.Sqrt(d2))
			ax += dx * inv
			ay += dy * inv
		} else {
			stack = append(stack, n.kids...)
		}
	}
	return ax, ay
}

func direct(bodies []Body, b int) (float64, float64) {
	me := bodies[b]
	ax, ay := 0.0, 0.0
	for j, o := range bodies {
		if j == b {
			continue
		}
		dx := o.x - me.x
		dy := o.y - me.y
		d2 := dx*dx + dy*dy + soft
		inv := o.m / (d2 * math.Sqrt(d2))
		ax += dx * inv
		ay += dy * inv
	}
	return ax, ay
}

func main() {
	r := &Rng{2024}
	n := 20000
	var bodies []Body
	for len(bodies) < n {
		x := r.float()*2.0 - 1.0
		y := r.float()*2.0 - 1.0
		d := math.Sqrt(x*x + y*y)
		if d > 1.0 || d < 0.05 {
			continue
		}
		v := 0.3 * math.Sqrt(d)
		bodies = append(bodies, Body{x, y, -y / d * v, x / d * v, 1.0 / float64(n)})
	}
	dt := 0.001
	for step := 0; step < 12; step++ {
		t := build(bodies)
		if step%4 == 0 || step == 11 {
			px, py, sum := 0.0, 0.0, 0.0
			for _, b := range bodies {
				px += b.m * b.vx
				py += b.m * b.vy
				sum += b.x*3.0 + b.y
			}
			fmt.Printf("step %d: %d nodes, momentum (%.9f, %.9f), checksum %.6f\n", step, len(t.nodes), px, py, sum)
		}
		if step == 0 {
			worst := 0.0
			for k := 0; k < 50; k++ {
				b := k * 397 % n
				ax, ay := t.force(b)
				ex, ey := direct(bodies, b)
				err := math.Sqrt((ax-ex)*(ax-ex)+(ay-ey)*(ay-ey)) / math.Sqrt(ex*ex+ey*ey)
				worst = math.Max(worst, err)
			}
			fmt.Printf("worst relative force error %.4f\n", worst)
		}
		for b := 0; b < n; b++ {
			ax, ay := t.force(b)
			bodies[b].vx += ax * dt
			bodies[b].vy += ay * dt
		}
		for b := 0; b < n; b++ {
			bodies[b].x += bodies[b].vx * dt
			bodies[b].y += bodies[b].vy * dt
		}
	}
}
