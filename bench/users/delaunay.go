package main

import (
	"fmt"
	"math"
)

type P struct{ x, y float64 }

type Tri struct {
	a, b, c    int
	cx, cy, r2 float64
}

type Edge struct{ a, b int }

func circum(ps []P, a, b, c int) Tri {
	pa, pb, pc := ps[a], ps[b], ps[c]
	d := 2.0 * (pa.x*(pb.y-pc.y) + pb.x*(pc.y-pa.y) + pc.x*(pa.y-pb.y))
	sa := pa.x*pa.x + pa.y*pa.y
	sb := pb.x*pb.x + pb.y*pb.y
	sc := pc.x*pc.x + pc.y*pc.y
	cx := (sa*(pb.y-pc.y) + sb*(pc.y-pa.y) + sc*(pa.y-pb.y)) / d
	cy := (sa*(pc.x-pb.x) + sb*(pa.x-pc.x) + sc*(pb.x-pa.x)) / d
	dx := pa.x - cx
	dy := pa.y - cy
	return Tri{a, b, c, cx, cy, dx*dx + dy*dy}
}

func edge(a, b int) Edge {
	if a < b {
		return Edge{a, b}
	}
	return Edge{b, a}
}

func (t Tri) edges() [3]Edge { return [3]Edge{edge(t.a, t.b), edge(t.b, t.c), edge(t.c, t.a)} }

func (t Tri) holds(p P) bool {
	dx := p.x - t.cx
	dy := p.y - t.cy
	return dx*dx+dy*dy < t.r2
}

func triangulate(points []P) []Tri {
	n := len(points)
	ps := append(append([]P{}, points...), P{-1.0e5, -1.0e5}, P{1.0e5, -1.0e5}, P{0.0, 1.0e5})
	tris := []Tri{circum(ps, n, n+1, n+2)}
	for i := 0; i < n; i++ {
		p := ps[i]
		counts := map[Edge]int{}
		order := []Edge{}
		keep := []Tri{}
		for _, t := range tris {
			if t.holds(p) {
				for _, e := range t.edges() {
					if _, ok := counts[e]; !ok {
						order = append(order, e)
					}
					counts[e]++
				}
			} else {
				keep = append(keep, t)
			}
		}
		for _, e := range order {
			if counts[e] == 1 {
				keep = append(keep, circum(ps, e.a, e.b, i))
			}
		}
		tris = keep
	}
	out := []Tri{}
	for _, t := range tris {
		if t.a < n && t.b < n && t.c < n {
			out = append(out, t)
		}
	}
	return out
}

func area(ps []P, t Tri) float64 {
	a, b, c := ps[t.a], ps[t.b], ps[t.c]
	return math.Abs((b.x-a.x)*(c.y-a.y)-(c.x-a.x)*(b.y-a.y)) / 2.0
}

func cosAt(o, p, q P) float64 {
	ux, uy := p.x-o.x, p.y-o.y
	vx, vy := q.x-o.x, q.y-o.y
	cos := (ux*vx + uy*vy) / (math.Sqrt(ux*ux+uy*uy) * math.Sqrt(vx*vx+vy*vy))
	return math.Min(math.Max(cos, -1.0), 1.0)
}

type Rng struct{ seed int }

func (r *Rng) next(n int) int {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return (r.seed / 65536) % n
}

func main() {
	rng := &Rng{77}
	seen := map[[2]int]bool{}
	points := []P{}
	for len(points) < 4000 {
		x := rng.next(30000)
		y := rng.next(30000)
		if seen[[2]int{x, y}] {
			continue
		}
		seen[[2]int{x, y}] = true
		if rng.next(2) == 0 {
			cx := []int{6000, 21000, 15000}[rng.next(3)]
			points = append(points, P{float64(cx+x/10) / 30.0, float64(cx+y/10)/30.0 + float64(x)/1.0e6})
		} else {
			points = append(points, P{float64(x) / 30.0, float64(y) / 30.0})
		}
	}
	tris := triangulate(points)
	uses := map[Edge][]int{}
	order := []Edge{}
	for i, t := range tris {
		for _, e := range t.edges() {
			if _, ok := uses[e]; !ok {
				order = append(order, e)
			}
			uses[e] = append(uses[e], i)
		}
	}
	hull := 0
	for _, e := range order {
		if len(uses[e]) == 1 {
			hull++
		}
	}
	fmt.Printf("%d points: %d triangles, %d edges, %d on the hull\n", len(points), len(tris), len(uses), hull)
	fmt.Printf("Euler: V - E + F = %d\n", len(points)-len(uses)+len(tris)+1)
	total := 0.0
	for _, t := range tris {
		total += area(points, t)
	}
	fmt.Printf("area %.3f\n", total)
	sharpest := -1.0
	for _, t := range tris {
		a, b, c := points[t.a], points[t.b], points[t.c]
		sharpest = math.Max(math.Max(math.Max(sharpest, cosAt(a, b, c)), cosAt(b, c, a)), cosAt(c, a, b))
	}
	fmt.Printf("the smallest angle's cosine %.6f\n", sharpest)
	inside := 0
	for k := 0; k < 300; k++ {
		t := tris[rng.next(len(tris))]
		for i, p := range points {
			if i != t.a && i != t.b && i != t.c && t.holds(p) {
				inside++
			}
		}
	}
	fmt.Printf("points inside 300 sampled circumcircles: %d\n", inside)
	length, longest := 0.0, 0.0
	for _, e := range order {
		ts := uses[e]
		if len(ts) == 2 {
			s, u := tris[ts[0]], tris[ts[1]]
			d := math.Sqrt((s.cx-u.cx)*(s.cx-u.cx) + (s.cy-u.cy)*(s.cy-u.cy))
			length += d
			longest = math.Max(longest, d)
		}
	}
	fmt.Printf("Voronoi: %d vertices, %d finite edges, length %.3f, longest %.3f\n", len(tris), len(uses)-hull, length, longest)
}
