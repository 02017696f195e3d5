package main

import (
	"fmt"
	"sort"
)

type Point struct{ x, y int }

type Node struct {
	p           Point
	axis        int
	left, right int
}

type Tree struct {
	nodes  []Node
	visits int
}

func next(seed *int) int {
	*seed = (*seed*1103515245 + 12345) % 2147483648
	return *seed / 65536
}

func coord(p Point, axis int) int {
	if axis == 0 {
		return p.x
	}
	return p.y
}

func dist2(a, b Point) int {
	dx, dy := a.x-b.x, a.y-b.y
	return dx*dx + dy*dy
}

func (t *Tree) build(pts []Point, depth int) int {
	if len(pts) == 0 {
		return -1
	}
	axis := depth % 2
	sorted := append([]Point(nil), pts...)
	sort.SliceStable(sorted, func(i, j int) bool {
		a, b := sorted[i], sorted[j]
		if coord(a, axis) != coord(b, axis) {
			return coord(a, axis) < coord(b, axis)
		}
		return coord(a, 1-axis) < coord(b, 1-axis)
	})
	mid := len(sorted) / 2
	at := len(t.nodes)
	t.nodes = append(t.nodes, Node{sorted[mid], axis, -1, -1})
	l := t.build(sorted[:mid], depth+1)
	r := t.build(sorted[mid+1:], depth+1)
	t.nodes[at].left = l
	t.nodes[at].right = r
	return at
}

func (t *Tree) depth(at int) int {
	if at < 0 {
		return 0
	}
	n := t.nodes[at]
	l, r := t.depth(n.left), t.depth(n.right)
	if r > l {
		l = r
	}
	return 1 + l
}

func (t *Tree) nearest(at int, q Point, bd, bi int) (int, int) {
	if at < 0 {
		return bd, bi
	}
	t.visits++
	n := t.nodes[at]
	d := dist2(n.p, q)
	if d < bd || (d == bd && at < bi) {
		bd, bi = d, at
	}
	diff := coord(q, n.axis) - coord(n.p, n.axis)
	near, far := n.right, n.left
	if diff < 0 {
		near, far = n.left, n.right
	}
	bd, bi = t.nearest(near, q, bd, bi)
	if diff*diff <= bd {
		bd, bi = t.nearest(far, q, bd, bi)
	}
	return bd, bi
}

func (t *Tree) within(at int, q Point, r2 int) int {
	if at < 0 {
		return 0
	}
	t.visits++
	n := t.nodes[at]
	count := 0
	if dist2(n.p, q) <= r2 {
		count = 1
	}
	diff := coord(q, n.axis) - coord(n.p, n.axis)
	if diff <= 0 || diff*diff <= r2 {
		count += t.within(n.left, q, r2)
	}
	if diff >= 0 || diff*diff <= r2 {
		count += t.within(n.right, q, r2)
	}
	return count
}

func main() {
	seed := 99
	pts := make([]Point, 200000)
	for i := range pts {
		x := next(&seed) % 100000
		pts[i] = Point{x, next(&seed) % 100000}
	}
	tree := &Tree{}
	root := tree.build(pts, 0)
	fmt.Printf("nodes %d, depth %d\n", len(tree.nodes), tree.depth(root))
	nearSum, withinSum, checked := 0, 0, 0
	for k := 0; k < 60000; k++ {
		x := next(&seed) % 100000
		q := Point{x, next(&seed) % 100000}
		d, idx := tree.nearest(root, q, 1<<62, -1)
		nearSum += d + tree.nodes[idx].p.x%7
		withinSum += tree.within(root, q, 250000)
		if k%5000 == 0 {
			best := 1 << 62
			for _, p := range pts {
				if e := dist2(p, q); e < best {
					best = e
				}
			}
			if best == d {
				checked++
			} else {
				fmt.Printf("mismatch at probe %d: tree %d, scan %d\n", k, d, best)
			}
		}
	}
	fmt.Printf("nearest sum %d, points within 500: %d\n", nearSum, withinSum)
	fmt.Printf("brute-force checks passed %d of 12, nodes visited %d\n", checked, tree.visits)
}
