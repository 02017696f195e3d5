// A ray tracer: spheres on a checkered floor, a point light with shadows,
// Lambert and Phong shading and up to three mirror bounces, 2x2 samples a
// pixel; the 640x480 image is written as a text PPM (P3).
package main

import (
	"bufio"
	"fmt"
	"math"
	"os"
)

type Vec struct{ x, y, z float64 }

func add(a, b Vec) Vec           { return Vec{a.x + b.x, a.y + b.y, a.z + b.z} }
func sub(a, b Vec) Vec           { return Vec{a.x - b.x, a.y - b.y, a.z - b.z} }
func scale(a Vec, s float64) Vec { return Vec{a.x * s, a.y * s, a.z * s} }
func dot(a, b Vec) float64       { return a.x*b.x + a.y*b.y + a.z*b.z }
func mul(a, b Vec) Vec           { return Vec{a.x * b.x, a.y * b.y, a.z * b.z} }
func norm(a Vec) Vec             { return scale(a, 1.0/math.Sqrt(dot(a, a))) }

type Sphere struct {
	center  Vec
	radius  float64
	color   Vec
	reflect float64
}

type Hit struct {
	t      float64
	point  Vec
	normal Vec
	color  Vec
	refl   float64
}

func intersect(spheres []Sphere, orig, dir Vec) (Hit, bool) {
	best := Hit{t: 1e30}
	found := false
	for _, s := range spheres {
		oc := sub(orig, s.center)
		b := dot(oc, dir)
		c := dot(oc, oc) - s.radius*s.radius
		disc := b*b - c
		if disc < 0 {
			continue
		}
		sq := math.Sqrt(disc)
		t := -b - sq
		if t < 1e-4 {
			t = -b + sq
		}
		if t > 1e-4 && t < best.t {
			p := add(orig, scale(dir, t))
			best = Hit{t, p, norm(sub(p, s.center)), s.color, s.reflect}
			found = true
		}
	}
	if dir.y < 0 {
		t := -(orig.y + 1.0) / dir.y
		if t > 1e-4 && t < best.t {
			p := add(orig, scale(dir, t))
			col := Vec{0.9, 0.9, 0.9}
			if (int(math.Floor(p.x))+int(math.Floor(p.z)))%2 != 0 {
				col = Vec{0.2, 0.2, 0.25}
			}
			best = Hit{t, p, Vec{0, 1, 0}, col, 0.15}
			found = true
		}
	}
	return best, found
}

func trace(spheres []Sphere, light, orig, dir Vec, depth int) Vec {
	h, ok := intersect(spheres, orig, dir)
	if !ok {
		k := 0.5 * (dir.y + 1.0)
		return add(scale(Vec{1, 1, 1}, 1.0-k), scale(Vec{0.5, 0.7, 1.0}, k))
	}
	toLight := norm(sub(light, h.point))
	lit := 0.1
	// a hit beyond the light does not shade
	sh, blocked := intersect(spheres, add(h.point, scale(h.normal, 1e-3)), toLight)
	ld := sub(light, h.point)
	shadowed := blocked && sh.t*sh.t < dot(ld, ld)
	spec := 0.0
	if !shadowed {
		d := dot(h.normal, toLight)
		if d > 0 {
			lit += 0.9 * d
		}
		r := sub(toLight, scale(h.normal, 2.0*dot(toLight, h.normal)))
		s := dot(r, dir)
		if s > 0 {
			s2 := s * s
			s4 := s2 * s2
			s8 := s4 * s4
			spec = s8 * s8 * 0.6
		}
	}
	col := add(scale(h.color, lit), Vec{spec, spec, spec})
	if depth < 3 && h.refl > 0 {
		rd := norm(sub(dir, scale(h.normal, 2.0*dot(dir, h.normal))))
		rc := trace(spheres, light, add(h.point, scale(h.normal, 1e-3)), rd, depth+1)
		col = add(scale(col, 1.0-h.refl), scale(rc, h.refl))
	}
	return col
}

func clamp(x float64) int {
	if x < 0 {
		return 0
	}
	if x > 1 {
		return 255
	}
	return int(x * 255.0)
}

func main() {
	w, h := 640, 480
	spheres := []Sphere{
		{Vec{0, 0, -5}, 1.0, Vec{0.9, 0.2, 0.2}, 0.3},
		{Vec{2.2, -0.2, -6}, 0.8, Vec{0.2, 0.8, 0.3}, 0.2},
		{Vec{-2.3, 0.3, -6.5}, 1.3, Vec{0.3, 0.4, 0.95}, 0.5},
		{Vec{0.6, -0.6, -3.4}, 0.4, Vec{0.95, 0.85, 0.2}, 0.1},
		{Vec{-0.9, -0.7, -3.8}, 0.3, Vec{0.8, 0.3, 0.9}, 0.6},
	}
	for i := 0; i < 12; i++ {
		fi := float64(i)
		spheres = append(spheres, Sphere{Vec{-3.3 + 0.6*fi, -0.8, -8.0 + 0.15*fi*float64(i%3)}, 0.2, Vec{0.5 + 0.04*float64(i), 0.5, 0.9 - 0.05*float64(i)}, 0.25})
	}
	light := Vec{-4, 6, 0}
	out := bufio.NewWriter(os.Stdout)
	defer out.Flush()
	fmt.Fprintf(out, "P3\n%d %d\n255\n", w, h)
	aspect := float64(w) / float64(h)
	sum := 0
	for y := 0; y < h; y++ {
		for x := 0; x < w; x++ {
			acc := Vec{}
			for sy := 0; sy < 2; sy++ {
				for sx := 0; sx < 2; sx++ {
					u := (2.0*(float64(x)+0.25+0.5*float64(sx))/float64(w) - 1.0) * aspect
					v := 1.0 - 2.0*(float64(y)+0.25+0.5*float64(sy))/float64(h)
					dir := norm(Vec{u, v, -1.5})
					acc = add(acc, trace(spheres, light, Vec{0, 0.3, 0}, dir, 0))
				}
			}
			r, g, b := clamp(acc.x/4.0), clamp(acc.y/4.0), clamp(acc.z/4.0)
			sum = (sum*31 + r*65536 + g*256 + b) % 1000000007
			fmt.Fprintf(out, "%d %d %d\n", r, g, b)
		}
	}
	fmt.Fprintf(out, "# checksum %d\n", sum)
}
