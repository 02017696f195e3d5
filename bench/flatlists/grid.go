package main

import (
	"fmt"
	"sort"
)

type P struct{ x, y int }

func less(a, b P) bool {
	if a.x != b.x {
		return a.x < b.x
	}
	return a.y < b.y
}

func main() {
	n := 2000000
	seed := 7
	pts := []P{}
	for i := 0; i < n; i++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		x := seed % 1000
		seed = (seed*1103515245 + 12345) % 2147483648
		pts = append(pts, P{x, seed % 1000})
	}
	total, kept := 0, 0
	for round := 0; round < 5; round++ {
		lo := round * 100
		inside := []P{}
		for _, p := range pts {
			if p.x >= lo && p.x < lo+400 && p.y < 600 {
				inside = append(inside, p)
			}
		}
		turned := make([]P, 0, len(inside))
		for _, p := range inside {
			turned = append(turned, P{p.y, 999 - p.x})
		}
		for _, t := range turned {
			total += t.x*3 + t.y
		}
		kept += len(turned)
	}
	sel := []P{}
	for _, p := range pts {
		if p.y%3 == 0 {
			sel = append(sel, p)
		}
	}
	turned := make([]P, 0, len(sel))
	for _, p := range sel {
		turned = append(turned, P{p.y, p.x})
	}
	sort.Slice(turned, func(i, j int) bool { return less(turned[i], turned[j]) })
	a, b := turned[0], turned[len(turned)-1]
	top := turned[0]
	for _, t := range turned {
		if less(top, t) {
			top = t
		}
	}
	hits := 0
	for k := 0; k < 10; k++ {
		q := P{k * 3, k * 7}
		for _, t := range turned {
			if t == q {
				hits++
				break
			}
		}
	}
	fmt.Printf("%d %d %d (%d, %d) (%d, %d) (%d, %d) %d\n", kept, total, len(turned), a.x, a.y, b.x, b.y, top.x, top.y, hits)
}
