package main

import "fmt"

type Box struct{ x0, y0, x1, y1 int }

func (b Box) intersects(o Box) bool {
	return b.x0 <= o.x1 && o.x0 <= b.x1 && b.y0 <= o.y1 && o.y0 <= b.y1
}

func (b Box) contains(o Box) bool {
	return b.x0 <= o.x0 && o.x1 <= b.x1 && b.y0 <= o.y0 && o.y1 <= b.y1
}

type Bounded[T any] interface {
	bounds() Box
	key() int
	overlaps(o T) bool
}

type Disc struct{ id, x, y, vx, vy, r int }

func (d Disc) bounds() Box { return Box{d.x - d.r, d.y - d.r, d.x + d.r, d.y + d.r} }
func (d Disc) key() int    { return d.id }
func (d Disc) overlaps(o Disc) bool {
	dx, dy, s := d.x-o.x, d.y-o.y, d.r+o.r
	return dx*dx+dy*dy <= s*s
}

type Node struct {
	area  Box
	items []int
	kids  []int
}

type Tree[T Bounded[T]] struct {
	nodes  []Node
	things []T
	cap    int
	depth  int
}

func newTree[T Bounded[T]](area Box, things []T, cap int) *Tree[T] {
	t := &Tree[T]{nodes: []Node{{area: area}}, things: things, cap: cap}
	for i := range things {
		t.insert(0, i, 0)
	}
	return t
}

func (t *Tree[T]) insert(n, item, depth int) {
	if depth > t.depth {
		t.depth = depth
	}
	b := t.things[item].bounds()
	if len(t.nodes[n].kids) > 0 {
		for _, k := range t.nodes[n].kids {
			if t.nodes[k].area.contains(b) {
				t.insert(k, item, depth+1)
				return
			}
		}
		t.nodes[n].items = append(t.nodes[n].items, item)
		return
	}
	t.nodes[n].items = append(t.nodes[n].items, item)
	a := t.nodes[n].area
	if len(t.nodes[n].items) > t.cap && a.x1-a.x0 > 16 && depth < 12 {
		mx, my := (a.x0+a.x1)/2, (a.y0+a.y1)/2
		quads := []Box{{a.x0, a.y0, mx, my}, {mx, a.y0, a.x1, my}, {a.x0, my, mx, a.y1}, {mx, my, a.x1, a.y1}}
		var kids []int
		for _, q := range quads {
			kids = append(kids, len(t.nodes))
			t.nodes = append(t.nodes, Node{area: q})
		}
		held := t.nodes[n].items
		t.nodes[n].items = nil
		t.nodes[n].kids = kids
		for _, it := range held {
			t.insert(n, it, depth)
		}
	}
}

func (t *Tree[T]) query(n int, b Box, out *[]int) {
	node := &t.nodes[n]
	if !node.area.intersects(b) {
		return
	}
	for _, it := range node.items {
		if t.things[it].bounds().intersects(b) {
			*out = append(*out, it)
		}
	}
	for _, k := range node.kids {
		t.query(k, b, out)
	}
}

func (t *Tree[T]) pairs() [][2]int {
	var found [][2]int
	var near []int
	for i, th := range t.things {
		near = near[:0]
		t.query(0, th.bounds(), &near)
		for _, j := range near {
			if j > i && th.overlaps(t.things[j]) {
				found = append(found, [2]int{th.key(), t.things[j].key()})
			}
		}
	}
	return found
}

func brute[T Bounded[T]](things []T) int {
	n := 0
	for i := range things {
		for j := i + 1; j < len(things); j++ {
			if things[i].overlaps(things[j]) {
				n++
			}
		}
	}
	return n
}

func clamp(v, lo, hi int) int {
	if v < lo {
		v = lo
	}
	if v > hi {
		v = hi
	}
	return v
}

func step(discs []Disc, size int, pairs [][2]int) {
	for _, p := range pairs {
		a, b := discs[p[0]], discs[p[1]]
		discs[p[0]].vx, discs[p[0]].vy = b.vx, b.vy
		discs[p[1]].vx, discs[p[1]].vy = a.vx, a.vy
	}
	for i := range discs {
		d := &discs[i]
		d.x += d.vx
		d.y += d.vy
		if d.x-d.r < 0 || d.x+d.r > size {
			d.vx = -d.vx
			d.x = clamp(d.x, d.r, size-d.r)
		}
		if d.y-d.r < 0 || d.y+d.r > size {
			d.vy = -d.vy
			d.y = clamp(d.y, d.r, size-d.r)
		}
	}
}

func main() {
	size := 100000
	s := 5
	var discs []Disc
	for i := 0; i < 3000; i++ {
		s = (s*1103515245 + 12345) % 2147483648
		r := 200 + (s>>8)%600
		s = (s*1103515245 + 12345) % 2147483648
		x := r + (s>>4)%(size-2*r)
		s = (s*1103515245 + 12345) % 2147483648
		y := r + (s>>4)%(size-2*r)
		s = (s*1103515245 + 12345) % 2147483648
		discs = append(discs, Disc{i, x, y, (s>>5)%301 - 150, (s>>13)%301 - 150, r})
	}
	total, most, deepest, nodes, mismatches := 0, 0, 0, 0, 0
	for frame := 0; frame < 60; frame++ {
		snapshot := append([]Disc(nil), discs...)
		tree := newTree(Box{0, 0, size, size}, snapshot, 8)
		pairs := tree.pairs()
		total += len(pairs)
		if len(pairs) > most {
			most = len(pairs)
		}
		if tree.depth > deepest {
			deepest = tree.depth
		}
		if len(tree.nodes) > nodes {
			nodes = len(tree.nodes)
		}
		if frame%10 == 0 {
			b := brute(discs)
			if b != len(pairs) {
				mismatches++
			}
			fmt.Printf("frame %d: %d touching pairs (brute force %d), %d nodes, depth %d\n", frame, len(pairs), b, len(tree.nodes), tree.depth)
		}
		step(discs, size, pairs)
	}
	energy, cx := 0, 0
	for _, d := range discs {
		energy += d.vx*d.vx + d.vy*d.vy
		cx += d.x
	}
	fmt.Printf("pairs over all frames %d, most in one %d, deepest %d, most nodes %d, mismatches %d\n", total, most, deepest, nodes, mismatches)
	fmt.Printf("energy %d, mean x %d\n", energy, cx/len(discs))
}
