package main

import (
	"fmt"
	"sort"
)

type Pt struct{ x, y int }

func cross(o, a, b Pt) int { return (a.x-o.x)*(b.y-o.y) - (a.y-o.y)*(b.x-o.x) }

func dist2(a, b Pt) int {
	dx, dy := a.x-b.x, a.y-b.y
	return dx*dx + dy*dy
}

func hull(sorted []Pt) []Pt {
	var h []Pt
	for _, p := range sorted {
		for len(h) >= 2 && cross(h[len(h)-2], h[len(h)-1], p) <= 0 {
			h = h[:len(h)-1]
		}
		h = append(h, p)
	}
	lower := len(h) + 1
	for i := len(sorted) - 2; i >= 0; i-- {
		p := sorted[i]
		for len(h) >= lower && cross(h[len(h)-2], h[len(h)-1], p) <= 0 {
			h = h[:len(h)-1]
		}
		h = append(h, p)
	}
	return h[:len(h)-1]
}

func area2(h []Pt) int {
	s := 0
	for i := range h {
		a, b := h[i], h[(i+1)%len(h)]
		s += a.x*b.y - b.x*a.y
	}
	return s
}

func diameter2(h []Pt) int {
	n := len(h)
	if n < 3 {
		return dist2(h[0], h[n-1])
	}
	best := 0
	j := 1
	for i := 0; i < n; i++ {
		a, b := h[i], h[(i+1)%n]
		for cross(a, b, h[(j+1)%n]) > cross(a, b, h[j]) {
			j = (j + 1) % n
		}
		if d := dist2(a, h[j]); d > best {
			best = d
		}
		if d := dist2(b, h[j]); d > best {
			best = d
		}
	}
	return best
}

func closest(pts, buf []Pt, lo, hi int) int {
	if hi-lo <= 3 {
		best := 1 << 62
		for i := lo; i < hi; i++ {
			for j := i + 1; j < hi; j++ {
				if d := dist2(pts[i], pts[j]); d < best {
					best = d
				}
			}
		}
		for i := lo + 1; i < hi; i++ {
			p := pts[i]
			j := i - 1
			for j >= lo && pts[j].y > p.y {
				pts[j+1] = pts[j]
				j--
			}
			pts[j+1] = p
		}
		return best
	}
	mid := (lo + hi) / 2
	midx := pts[mid].x
	l := closest(pts, buf, lo, mid)
	r := closest(pts, buf, mid, hi)
	best := r
	if l < r {
		best = l
	}
	i, j, k := lo, mid, lo
	for i < mid || j < hi {
		if j >= hi || (i < mid && pts[i].y <= pts[j].y) {
			buf[k] = pts[i]
			i++
		} else {
			buf[k] = pts[j]
			j++
		}
		k++
	}
	copy(pts[lo:hi], buf[lo:hi])
	var strip []Pt
	for t := lo; t < hi; t++ {
		p := pts[t]
		dx := p.x - midx
		if dx*dx < best {
			for s := len(strip) - 1; s >= 0; s-- {
				q := strip[s]
				dy := p.y - q.y
				if dy*dy >= best {
					break
				}
				if d := dist2(p, q); d < best {
					best = d
				}
			}
			strip = append(strip, p)
		}
	}
	return best
}

func main() {
	seed := 4242
	for round := 0; round < 8; round++ {
		n := 150000
		r := 1000000 * (round + 1)
		var pts []Pt
		for len(pts) < n {
			seed = (seed*1103515245 + 12345) % 2147483648
			x := seed%(2*r+1) - r
			seed = (seed*1103515245 + 12345) % 2147483648
			y := seed%(2*r+1) - r
			if round%2 == 0 || x*x+y*y <= r*r {
				pts = append(pts, Pt{x, y})
			}
		}
		sorted := append([]Pt{}, pts...)
		sort.Slice(sorted, func(i, j int) bool {
			if sorted[i].x != sorted[j].x {
				return sorted[i].x < sorted[j].x
			}
			return sorted[i].y < sorted[j].y
		})
		h := hull(sorted)
		buf := append([]Pt{}, sorted...)
		best := closest(sorted, buf, 0, len(sorted))
		fmt.Printf("round %d: %d points, hull %d, area2 %d, diameter2 %d, closest2 %d\n", round, n, len(h), area2(h), diameter2(h), best)
		fmt.Printf("  first %d,%d last %d,%d\n", h[0].x, h[0].y, h[len(h)-1].x, h[len(h)-1].y)
	}
}
