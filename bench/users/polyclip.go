package main

import (
	"fmt"
	"math"
	"os"
	"sort"
	"strconv"
	"strings"
)

type P struct{ x, y float64 }

type Rng struct{ s int }

func (r *Rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s / 65536) % n
}

func cross(o, a, b P) float64 { return (a.x-o.x)*(b.y-o.y) - (a.y-o.y)*(b.x-o.x) }

func area(poly []P) float64 {
	s := 0.0
	n := len(poly)
	for i := 0; i < n; i++ {
		a, b := poly[i], poly[(i+1)%n]
		s += a.x*b.y - b.x*a.y
	}
	return s / 2.0
}

func pseudoAngle(dx, dy float64) float64 {
	t := dy / (math.Abs(dx) + math.Abs(dy))
	if dx >= 0 {
		if dy >= 0 {
			return t
		}
		return 4.0 + t
	}
	return 2.0 - t
}

type keyed struct {
	ang, d float64
	p      P
}

func star(r *Rng, n, cx, cy, spread int) []P {
	pts := []keyed{}
	for i := 0; i < n; i++ {
		dx := r.next(2*spread+1) - spread
		dy := r.next(2*spread+1) - spread
		if dx == 0 && dy == 0 {
			continue
		}
		pts = append(pts, keyed{pseudoAngle(float64(dx), float64(dy)), float64(dx*dx + dy*dy), P{float64(cx + dx), float64(cy + dy)}})
	}
	sort.SliceStable(pts, func(a, b int) bool {
		if pts[a].ang != pts[b].ang {
			return pts[a].ang < pts[b].ang
		}
		return pts[a].d < pts[b].d
	})
	out := make([]P, len(pts))
	for i, k := range pts {
		out[i] = k.p
	}
	return out
}

type ip struct{ x, y int }

func hull(r *Rng, n, cx, cy, spread int) []P {
	pts := []ip{}
	for i := 0; i < n; i++ {
		x := cx + r.next(2*spread+1) - spread
		y := cy + r.next(2*spread+1) - spread
		pts = append(pts, ip{x, y})
	}
	sort.Slice(pts, func(a, b int) bool {
		if pts[a].x != pts[b].x {
			return pts[a].x < pts[b].x
		}
		return pts[a].y < pts[b].y
	})
	h := []ip{}
	for pass := 0; pass < 2; pass++ {
		start := len(h)
		for k := 0; k < len(pts); k++ {
			p := pts[k]
			if pass == 1 {
				p = pts[len(pts)-1-k]
			}
			for len(h) >= start+2 {
				a, b := h[len(h)-2], h[len(h)-1]
				if (b.x-a.x)*(p.y-a.y)-(b.y-a.y)*(p.x-a.x) > 0 {
					break
				}
				h = h[:len(h)-1]
			}
			h = append(h, p)
		}
		h = h[:len(h)-1]
	}
	out := make([]P, len(h))
	for i, q := range h {
		out[i] = P{float64(q.x), float64(q.y)}
	}
	return out
}

func inside(a, b, p P) bool { return cross(a, b, p) >= 0 }

func meet(a, b, p, q P) P {
	d1 := cross(a, b, p)
	d2 := cross(a, b, q)
	t := d1 / (d1 - d2)
	return P{p.x + (q.x-p.x)*t, p.y + (q.y-p.y)*t}
}

func clip(subject, window []P) []P {
	out := subject
	for i := range window {
		if len(out) == 0 {
			break
		}
		a, b := window[i], window[(i+1)%len(window)]
		input := out
		out = []P{}
		prev := input[len(input)-1]
		for _, cur := range input {
			if inside(a, b, cur) {
				if !inside(a, b, prev) {
					out = append(out, meet(a, b, prev, cur))
				}
				out = append(out, cur)
			} else if inside(a, b, prev) {
				out = append(out, meet(a, b, prev, cur))
			}
			prev = cur
		}
	}
	return out
}

func halves(w []P) ([]P, []P) {
	k := len(w) / 2
	h2 := []P{}
	for i := k; i < len(w)+1; i++ {
		h2 = append(h2, w[i%len(w)])
	}
	return w[0 : k+1], h2
}

func main() {
	pairs := 12000
	if len(os.Args) > 1 {
		if v, err := strconv.Atoi(os.Args[1]); err == nil {
			pairs = v
		}
	}
	r := &Rng{5}
	total, worstSplit, worstSwap := 0.0, 0.0, 0.0
	empty, vertices := 0, 0
	for i := 0; i < pairs; i++ {
		s := star(r, 24+r.next(24), 500, 500, 300)
		w := hull(r, 10+r.next(20), 350+r.next(300), 350+r.next(300), 80+r.next(200))
		c := clip(s, w)
		a := area(c)
		total += a
		vertices += len(c)
		if len(c) == 0 {
			empty++
		}
		if !(a <= area(w)+0.000001 && a >= -0.000001) {
			panic("area")
		}
		h1, h2 := halves(w)
		split := math.Abs(area(clip(s, h1)) + area(clip(s, h2)) - a)
		worstSplit = math.Max(worstSplit, split/math.Max(a, 1.0))
		s2 := hull(r, 12, 450+r.next(100), 450+r.next(100), 150)
		swap := math.Abs(area(clip(s2, w)) - area(clip(w, s2)))
		worstSwap = math.Max(worstSwap, swap/area(w))
		if i < 3 {
			fmt.Printf("pair %d: subject %d vertices (area %.1f), window %d (area %.1f), clipped %d vertices, area %.3f\n", i, len(s), area(s), len(w), area(w), len(c), a)
			parts := []string{}
			for k := 0; k < len(c) && k < 3; k++ {
				parts = append(parts, fmt.Sprintf("(%.2f, %.2f)", c[k].x, c[k].y))
			}
			fmt.Printf("  first corners %s\n", strings.Join(parts, " "))
		}
	}
	fmt.Printf("%d pairs: %d empty, %d vertices, clipped area %.1f\n", pairs, empty, vertices, total)
	sv, wv := "ok", "ok"
	if worstSplit >= 0.000000001 {
		sv = fmt.Sprintf("off by %v", worstSplit)
	}
	if worstSwap >= 0.000000001 {
		wv = fmt.Sprintf("off by %v", worstSwap)
	}
	fmt.Printf("split check: %s, swap check: %s\n", sv, wv)
}
