// Bentley-Ottmann and Sutherland-Hodgman: the twin of sweepline.zyl.
package main

import (
	"fmt"
	"math"
)

type Seg struct{ x1, y1, x2, y2 float64 }

func (s Seg) yAt(x float64) float64 {
	if s.x2 == s.x1 {
		return s.y1
	}
	return s.y1 + (s.y2-s.y1)*(x-s.x1)/(s.x2-s.x1)
}

func (s Seg) slope() float64 { return (s.y2 - s.y1) / (s.x2 - s.x1) }

type Event struct {
	x, y       float64
	rank, a, b int
}

func (e Event) before(o Event) bool {
	if e.x != o.x {
		return e.x < o.x
	}
	if e.rank != o.rank {
		return e.rank < o.rank
	}
	return e.y < o.y
}

type Heap struct{ items []Event }

func (h *Heap) push(v Event) {
	h.items = append(h.items, v)
	i := len(h.items) - 1
	for i > 0 {
		p := (i - 1) / 2
		if !h.items[i].before(h.items[p]) {
			break
		}
		h.items[i], h.items[p] = h.items[p], h.items[i]
		i = p
	}
}

func (h *Heap) pop() (Event, bool) {
	if len(h.items) == 0 {
		return Event{}, false
	}
	top := h.items[0]
	last := h.items[len(h.items)-1]
	h.items = h.items[:len(h.items)-1]
	n := len(h.items)
	if n > 0 {
		h.items[0] = last
		i := 0
		for {
			l := 2*i + 1
			r := l + 1
			m := i
			if l < n && h.items[l].before(h.items[m]) {
				m = l
			}
			if r < n && h.items[r].before(h.items[m]) {
				m = r
			}
			if m == i {
				break
			}
			h.items[i], h.items[m] = h.items[m], h.items[i]
			i = m
		}
	}
	return top, true
}

func cross(ax, ay, bx, by float64) float64 { return ax*by - ay*bx }

func meet(a, b Seg) (float64, float64, bool) {
	rx, ry := a.x2-a.x1, a.y2-a.y1
	sx, sy := b.x2-b.x1, b.y2-b.y1
	d := cross(rx, ry, sx, sy)
	if d == 0 {
		return 0, 0, false
	}
	t := cross(b.x1-a.x1, b.y1-a.y1, sx, sy) / d
	u := cross(b.x1-a.x1, b.y1-a.y1, rx, ry) / d
	if t < 0 || t > 1 || u < 0 || u > 1 {
		return 0, 0, false
	}
	return a.x1 + t*rx, a.y1 + t*ry, true
}

type pair struct{ a, b int }
type pt struct{ x, y float64 }

type Sweep struct {
	segs   []Seg
	status []int
	events Heap
	found  map[pair]bool
	points []pt
}

func (s *Sweep) check(a, b int, x float64) {
	lo, hi := imin(a, b), imax(a, b)
	if s.found[pair{lo, hi}] {
		return
	}
	if px, py, ok := meet(s.segs[a], s.segs[b]); ok && px >= x {
		s.found[pair{lo, hi}] = true
		s.points = append(s.points, pt{px, py})
		s.events.push(Event{px, py, 1, a, b})
	}
}

func (s *Sweep) position(seg int) int {
	for i, t := range s.status {
		if t == seg {
			return i
		}
	}
	return -1
}

func (s *Sweep) neighbours(i int, x float64) {
	if i > 0 && i < len(s.status) {
		s.check(s.status[i-1], s.status[i], x)
	}
}

func (s *Sweep) run() int {
	steps := 0
	for {
		ev, ok := s.events.pop()
		if !ok {
			break
		}
		steps++
		x := ev.x
		switch ev.rank {
		case 0:
			seg := ev.a
			y := s.segs[seg].y1
			slope := s.segs[seg].slope()
			i := 0
			for i < len(s.status) {
				o := s.segs[s.status[i]]
				oy := o.yAt(x)
				if oy > y || (oy == y && o.slope() > slope) {
					break
				}
				i++
			}
			s.status = append(s.status, 0)
			copy(s.status[i+1:], s.status[i:])
			s.status[i] = seg
			s.neighbours(i, x)
			s.neighbours(i+1, x)
		case 2:
			i := s.position(ev.a)
			if i < 0 {
				continue
			}
			s.status = append(s.status[:i], s.status[i+1:]...)
			s.neighbours(i, x)
		case 1:
			ia, ib := s.position(ev.a), s.position(ev.b)
			if ia < 0 || ib < 0 {
				continue
			}
			lo := imin(ia, ib)
			if imax(ia, ib)-lo != 1 {
				continue
			}
			s.status[lo], s.status[lo+1] = s.status[lo+1], s.status[lo]
			s.neighbours(lo, x)
			s.neighbours(lo+2, x)
		}
	}
	return steps
}

type Rng struct{ seed int64 }

func (r *Rng) next(n int64) int64 {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return (r.seed >> 8) % n
}

func segments(rng *Rng, n int) []Seg {
	var out []Seg
	for i := 0; i < n; i++ {
		x := rng.next(9000)
		y := rng.next(10000)
		x2 := x + 1 + rng.next(1000)
		y2 := y - 500 + rng.next(1000)
		out = append(out, Seg{float64(x), float64(y), float64(x2), float64(y2)})
	}
	return out
}

func area(poly []pt) float64 {
	s := 0.0
	for i := range poly {
		a, b := poly[i], poly[(i+1)%len(poly)]
		s += a.x*b.y - b.x*a.y
	}
	return math.Abs(s) / 2.0
}

func lineCut(p, q, e, f pt) pt {
	dx, dy := q.x-p.x, q.y-p.y
	ex, ey := f.x-e.x, f.y-e.y
	t := cross(e.x-p.x, e.y-p.y, ex, ey) / cross(dx, dy, ex, ey)
	return pt{p.x + t*dx, p.y + t*dy}
}

func clip(poly, window []pt) []pt {
	out := poly
	for i := range window {
		if len(out) == 0 {
			break
		}
		e, f := window[i], window[(i+1)%len(window)]
		inside := func(p pt) bool { return cross(f.x-e.x, f.y-e.y, p.x-e.x, p.y-e.y) >= 0 }
		input := out
		out = nil
		for j := range input {
			cur := input[j]
			prev := input[(j+len(input)-1)%len(input)]
			if inside(cur) {
				if !inside(prev) {
					out = append(out, lineCut(prev, cur, e, f))
				}
				out = append(out, cur)
			} else if inside(prev) {
				out = append(out, lineCut(prev, cur, e, f))
			}
		}
	}
	return out
}

func star(rng *Rng, cx, cy float64, points int) []pt {
	var out []pt
	for k := 0; k < points; k++ {
		angle := float64(k) * 6.283185307179586 / float64(points)
		r := 20.0 + float64(rng.next(80))
		out = append(out, pt{cx + r*math.Cos(angle), cy + r*math.Sin(angle)})
	}
	return out
}

func main() {
	rng := &Rng{7}
	segs := segments(rng, 5000)
	brute := 0
	for i := range segs {
		for j := i + 1; j < len(segs); j++ {
			if _, _, ok := meet(segs[i], segs[j]); ok {
				brute++
			}
		}
	}
	sw := &Sweep{segs: segs, found: map[pair]bool{}}
	for i, s := range segs {
		sw.events.push(Event{s.x1, s.y1, 0, i, 0})
		sw.events.push(Event{s.x2, s.y2, 2, i, 0})
	}
	steps := sw.run()
	fmt.Printf("segments %d: all pairs find %d crossings, the sweep %d in %d events\n", len(segs), brute, len(sw.found), steps)
	sx, sy := 0.0, 0.0
	for _, p := range sw.points {
		sx += p.x
		sy += p.y
	}
	fmt.Printf("mean crossing (%.3f, %.3f)\n", sx/float64(len(sw.points)), sy/float64(len(sw.points)))
	window := []pt{{200, 150}, {800, 100}, {900, 600}, {500, 900}, {150, 700}}
	fmt.Printf("window area %.1f\n", area(window))
	kept, whole, empty := 0.0, 0.0, 0
	for k := 0; k < 20000; k++ {
		cx := float64(rng.next(1100))
		cy := float64(rng.next(1100))
		poly := star(rng, cx, cy, 5+k%12)
		c := clip(poly, window)
		whole += area(poly)
		kept += area(c)
		if len(c) == 0 {
			empty++
		}
	}
	fmt.Printf("20000 stars: area %.2f, inside the window %.2f, %d wholly outside\n", whole, kept, empty)
}

func imin(a, b int) int {
	if a < b {
		return a
	}
	return b
}

func imax(a, b int) int {
	if a > b {
		return a
	}
	return b
}
