package main

import (
	"fmt"
	"sort"
)

type Rect struct{ x1, y1, x2, y2 int }
type Event struct{ x, lo, hi, delta int }

type Cover struct {
	ys, count, length, most, add []int
}

func newCover(ys []int) *Cover {
	size := 4 * len(ys)
	return &Cover{ys, make([]int, size), make([]int, size), make([]int, size), make([]int, size)}
}

func (c *Cover) update(node, l, r, lo, hi, delta int) {
	if hi <= l || r <= lo {
		return
	}
	if lo <= l && r <= hi {
		c.count[node] += delta
		c.add[node] += delta
		c.most[node] += delta
	} else {
		m := (l + r) / 2
		c.update(2*node, l, m, lo, hi, delta)
		c.update(2*node+1, m, r, lo, hi, delta)
		a, b := c.most[2*node], c.most[2*node+1]
		if b > a {
			a = b
		}
		c.most[node] = c.add[node] + a
	}
	if c.count[node] > 0 {
		c.length[node] = c.ys[r] - c.ys[l]
	} else if r-l == 1 {
		c.length[node] = 0
	} else {
		c.length[node] = c.length[2*node] + c.length[2*node+1]
	}
}

func indexOf(ys []int, v int) int {
	lo, hi := 0, len(ys)-1
	for lo < hi {
		m := (lo + hi) / 2
		if ys[m] < v {
			lo = m + 1
		} else {
			hi = m
		}
	}
	return lo
}

func main() {
	seed := 777
	next := func() int {
		seed = (seed*1103515245 + 12345) % 2147483648
		return seed
	}
	for round := 0; round < 5; round++ {
		n := 40000
		span := 100000 * (round + 1)
		var rects []Rect
		for i := 0; i < n; i++ {
			x := next() % (span - span/20)
			y := next() % (span - span/20)
			w := next()%(span/20) + 1
			h := next()%(span/20) + 1
			rects = append(rects, Rect{x, y, x + w, y + h})
		}
		var all []int
		for _, r := range rects {
			all = append(all, r.y1, r.y2)
		}
		sort.Ints(all)
		var ys []int
		for _, v := range all {
			if len(ys) == 0 || ys[len(ys)-1] != v {
				ys = append(ys, v)
			}
		}
		var events []Event
		for _, r := range rects {
			lo, hi := indexOf(ys, r.y1), indexOf(ys, r.y2)
			events = append(events, Event{r.x1, lo, hi, 1}, Event{r.x2, lo, hi, -1})
		}
		sort.SliceStable(events, func(i, j int) bool {
			if events[i].x != events[j].x {
				return events[i].x < events[j].x
			}
			return events[i].delta < events[j].delta
		})
		cover := newCover(ys)
		slabs := len(ys) - 1
		area, deepest, deepestX := 0, 0, 0
		prevX := events[0].x
		for _, e := range events {
			area += cover.length[1] * (e.x - prevX)
			prevX = e.x
			cover.update(1, 0, slabs, e.lo, e.hi, e.delta)
			if cover.most[1] > deepest {
				deepest = cover.most[1]
				deepestX = e.x
			}
		}
		total := span * span
		share := area * 10000 / total
		fmt.Printf("round %d: %d rectangles, %d distinct y, union %d of %d (%d.%02d%%), deepest %d at x %d\n", round, n, len(ys), area, total, share/100, share%100, deepest, deepestX)
	}
}
