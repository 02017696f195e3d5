package main

import (
	"fmt"
	"hash/crc32"
	"math"
	"sort"
)

type Vec struct{ x, y, z float64 }

func v(x, y, z float64) Vec      { return Vec{x, y, z} }
func add(a, b Vec) Vec           { return Vec{a.x + b.x, a.y + b.y, a.z + b.z} }
func sub(a, b Vec) Vec           { return Vec{a.x - b.x, a.y - b.y, a.z - b.z} }
func scale(a Vec, s float64) Vec { return Vec{a.x * s, a.y * s, a.z * s} }
func dot(a, b Vec) float64       { return a.x*b.x + a.y*b.y + a.z*b.z }
func cross(a, b Vec) Vec         { return Vec{a.y*b.z - a.z*b.y, a.z*b.x - a.x*b.z, a.x*b.y - a.y*b.x} }
func unit(a Vec) Vec             { return scale(a, 1.0/math.Sqrt(dot(a, a))) }
func vmin(a, b Vec) Vec          { return Vec{math.Min(a.x, b.x), math.Min(a.y, b.y), math.Min(a.z, b.z)} }
func vmax(a, b Vec) Vec          { return Vec{math.Max(a.x, b.x), math.Max(a.y, b.y), math.Max(a.z, b.z)} }

type Tri struct {
	p, e1, e2, n Vec
	shade        int
}

func tri(a, b, c Vec, shade int) Tri {
	e1 := sub(b, a)
	e2 := sub(c, a)
	return Tri{a, e1, e2, unit(cross(e1, e2)), shade}
}

type Node struct {
	lo, hi                    Vec
	left, right, start, count int
}

func height(x, z float64) float64 {
	return 3.0*math.Sin(x*0.15)*math.Cos(z*0.11) + 1.5*math.Sin(x*0.05+z*0.07) - 2.0
}

func terrain(tris []Tri) []Tri {
	n := 120
	size := 0.5
	for i := 0; i < n; i++ {
		for j := 0; j < n; j++ {
			x0 := float64(i-n/2) * size
			z0 := float64(j) * size
			x1 := x0 + size
			z1 := z0 + size
			a := v(x0, height(x0, z0), z0)
			b := v(x1, height(x1, z0), z0)
			c := v(x0, height(x0, z1), z1)
			d := v(x1, height(x1, z1), z1)
			tris = append(tris, tri(a, c, b, 0), tri(b, c, d, 0))
		}
	}
	return tris
}

func midpoint(pts *[]Vec, cache map[int]int, a, b int) int {
	key := b*100000 + a
	if a < b {
		key = a*100000 + b
	}
	if got, ok := cache[key]; ok {
		return got
	}
	m := unit(scale(add((*pts)[a], (*pts)[b]), 0.5))
	*pts = append(*pts, m)
	cache[key] = len(*pts) - 1
	return len(*pts) - 1
}

func sphere(tris []Tri, centre Vec, r float64) []Tri {
	t := (1.0 + math.Sqrt(5.0)) / 2.0
	pts := []Vec{unit(v(-1, t, 0)), unit(v(1, t, 0)), unit(v(-1, -t, 0)), unit(v(1, -t, 0)),
		unit(v(0, -1, t)), unit(v(0, 1, t)), unit(v(0, -1, -t)), unit(v(0, 1, -t)),
		unit(v(t, 0, -1)), unit(v(t, 0, 1)), unit(v(-t, 0, -1)), unit(v(-t, 0, 1))}
	faces := [][3]int{{0, 11, 5}, {0, 5, 1}, {0, 1, 7}, {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4}, {11, 10, 2},
		{10, 7, 6}, {7, 1, 8}, {3, 9, 4}, {3, 4, 2}, {3, 2, 6}, {3, 6, 8}, {3, 8, 9}, {4, 9, 5}, {2, 4, 11},
		{6, 2, 10}, {8, 6, 7}, {9, 8, 1}}
	cache := map[int]int{}
	for s := 0; s < 3; s++ {
		next := [][3]int{}
		for _, f := range faces {
			a := midpoint(&pts, cache, f[0], f[1])
			b := midpoint(&pts, cache, f[1], f[2])
			c := midpoint(&pts, cache, f[2], f[0])
			next = append(next, [3]int{f[0], a, c}, [3]int{f[1], b, a}, [3]int{f[2], c, b}, [3]int{a, b, c})
		}
		faces = next
	}
	for _, f := range faces {
		tris = append(tris, tri(add(centre, scale(pts[f[0]], r)), add(centre, scale(pts[f[1]], r)), add(centre, scale(pts[f[2]], r)), 1))
	}
	return tris
}

func axis(a Vec, k int) float64 {
	if k == 0 {
		return a.x
	} else if k == 1 {
		return a.y
	}
	return a.z
}

func build(tris []Tri, order []int, nodes *[]Node, start, count int) int {
	lo := v(1e30, 1e30, 1e30)
	hi := v(-1e30, -1e30, -1e30)
	for k := start; k < start+count; k++ {
		t := tris[order[k]]
		b := add(t.p, t.e1)
		c := add(t.p, t.e2)
		lo = vmin(lo, vmin(t.p, vmin(b, c)))
		hi = vmax(hi, vmax(t.p, vmax(b, c)))
	}
	at := len(*nodes)
	*nodes = append(*nodes, Node{lo, hi, -1, -1, start, count})
	if count <= 4 {
		return at
	}
	ext := sub(hi, lo)
	ax := 2
	if ext.x >= ext.y && ext.x >= ext.z {
		ax = 0
	} else if ext.y >= ext.z {
		ax = 1
	}
	part := append([]int(nil), order[start:start+count]...)
	key := func(i int) float64 { return axis(tris[i].p, ax) + (axis(tris[i].e1, ax)+axis(tris[i].e2, ax))/3.0 }
	sort.SliceStable(part, func(a, b int) bool { return key(part[a]) < key(part[b]) })
	copy(order[start:], part)
	half := count / 2
	l := build(tris, order, nodes, start, half)
	r := build(tris, order, nodes, start+half, count-half)
	node := (*nodes)[at]
	node.left = l
	node.right = r
	node.count = 0
	(*nodes)[at] = node
	return at
}

func boxHit(n Node, o, inv Vec, limit float64) bool {
	t0 := 0.0
	t1 := limit
	ax := (n.lo.x - o.x) * inv.x
	bx := (n.hi.x - o.x) * inv.x
	t0 = math.Max(t0, math.Min(ax, bx))
	t1 = math.Min(t1, math.Max(ax, bx))
	ay := (n.lo.y - o.y) * inv.y
	by := (n.hi.y - o.y) * inv.y
	t0 = math.Max(t0, math.Min(ay, by))
	t1 = math.Min(t1, math.Max(ay, by))
	az := (n.lo.z - o.z) * inv.z
	bz := (n.hi.z - o.z) * inv.z
	t0 = math.Max(t0, math.Min(az, bz))
	t1 = math.Min(t1, math.Max(az, bz))
	return t0 <= t1
}

type Hit struct {
	t                 float64
	tri, boxes, tests int
}

func intersect(tris []Tri, order []int, nodes []Node, o, d Vec, limit float64, first bool, stack []int) (Hit, []int) {
	inv := v(1.0/d.x, 1.0/d.y, 1.0/d.z)
	best := Hit{t: limit, tri: -1}
	stack = append(stack[:0], 0)
	for len(stack) > 0 {
		ni := stack[len(stack)-1]
		stack = stack[:len(stack)-1]
		n := nodes[ni]
		best.boxes++
		if !boxHit(n, o, inv, best.t) {
			continue
		}
		if n.count == 0 {
			stack = append(stack, n.right, n.left)
			continue
		}
		for k := n.start; k < n.start+n.count; k++ {
			ti := order[k]
			t := tris[ti]
			best.tests++
			pv := cross(d, t.e2)
			det := dot(t.e1, pv)
			if math.Abs(det) < 1e-12 {
				continue
			}
			id := 1.0 / det
			tv := sub(o, t.p)
			u := dot(tv, pv) * id
			if u < 0.0 || u > 1.0 {
				continue
			}
			qv := cross(tv, t.e1)
			w := dot(d, qv) * id
			if w < 0.0 || u+w > 1.0 {
				continue
			}
			dist := dot(t.e2, qv) * id
			if dist > 1e-6 && dist < best.t {
				best.t = dist
				best.tri = ti
				if first {
					return best, stack
				}
			}
		}
	}
	return best, stack
}

func clamp8(x float64) byte { return byte(int(math.Min(math.Max(x, 0.0), 1.0) * 255.0)) }

func main() {
	tris := terrain(nil)
	tris = sphere(tris, v(0, 3, 30), 5)
	order := make([]int, len(tris))
	for i := range order {
		order[i] = i
	}
	nodes := []Node{}
	build(tris, order, &nodes, 0, len(tris))
	leaves, deepest := 0, 0
	for _, n := range nodes {
		if n.count > 0 {
			leaves++
			if n.count > deepest {
				deepest = n.count
			}
		}
	}
	fmt.Printf("%d triangles, %d nodes, %d leaves, fullest leaf %d\n", len(tris), len(nodes), leaves, deepest)
	w, h := 800, 600
	eye := v(0, 6, -6)
	sun := unit(v(-0.6, 0.5, 0.6))
	img := []byte(fmt.Sprintf("P6\n%d %d\n255\n", w, h))
	stack := []int{}
	boxes, tests, hits, shadowed := 0, 0, 0, 0
	for y := 0; y < h; y++ {
		for x := 0; x < w; x++ {
			px := (float64(x)+0.5)/float64(w)*2.0 - 1.0
			py := 1.0 - (float64(y)+0.5)/float64(h)*2.0
			d := unit(v(px*1.33, py-0.4, 1.5))
			var hit Hit
			hit, stack = intersect(tris, order, nodes, eye, d, 1e30, false, stack)
			boxes += hit.boxes
			tests += hit.tests
			r := 0.55 + 0.3*py
			g := 0.7 + 0.2*py
			b := 0.95
			if hit.tri >= 0 {
				hits++
				t := tris[hit.tri]
				n := t.n
				if dot(n, d) > 0.0 {
					n = scale(n, -1.0)
				}
				point := add(eye, scale(d, hit.t))
				light := math.Max(dot(n, sun), 0.0)
				if light > 0.0 {
					var sh Hit
					sh, stack = intersect(tris, order, nodes, add(point, scale(n, 1e-4)), sun, 1e30, true, stack)
					boxes += sh.boxes
					tests += sh.tests
					if sh.tri >= 0 {
						light = 0.0
						shadowed++
					}
				}
				base := v(0.3+0.02*point.y, 0.6, 0.25)
				if t.shade == 1 {
					base = v(0.9, 0.3, 0.2)
				}
				k := 0.15 + 0.85*light
				fog := math.Exp(-hit.t * 0.02)
				r = base.x*k*fog + r*(1.0-fog)
				g = base.y*k*fog + g*(1.0-fog)
				b = base.z*k*fog + b*(1.0-fog)
			}
			img = append(img, clamp8(r), clamp8(g), clamp8(b))
		}
	}
	fmt.Printf("image %dx%d: %d bytes, crc %08x\n", w, h, len(img), crc32.ChecksumIEEE(img))
	fmt.Printf("hits %d, in shadow %d, boxes %d, triangle tests %d\n", hits, shadowed, boxes, tests)
	mid := 15 + ((h/2)*w+w/2)*3
	fmt.Printf("centre pixel %d %d %d\n", img[mid], img[mid+1], img[mid+2])
}
