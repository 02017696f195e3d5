// Trait dispatch over a mixed list: the twin of shapes.zyl with an interface.
package main

import "fmt"

type Shape interface {
	Area() int
	Edges() int
	Name() string
}

type Sq struct{ side int }
type Rect struct{ w, h int }
type Tri struct{ b, h int }

func (s Sq) Area() int      { return s.side * s.side }
func (s Sq) Edges() int     { return 4 * s.side }
func (s Sq) Name() string   { return "square" }
func (r Rect) Area() int    { return r.w * r.h }
func (r Rect) Edges() int   { return 2 * (r.w + r.h) }
func (r Rect) Name() string { return "rect" }
func (t Tri) Area() int     { return t.b * t.h / 2 }
func (t Tri) Edges() int    { return t.b + 2*t.h }
func (t Tri) Name() string  { return "triangle" }

func main() {
	n := 1000000
	seed := 12345
	shapes := []Shape{}
	for i := 0; i < n; i++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		k := seed / 65536 % 3
		a := seed/8%100 + 1
		b := seed/1024%50 + 1
		if k == 0 {
			shapes = append(shapes, Sq{a})
		} else if k == 1 {
			shapes = append(shapes, Rect{a, b})
		} else {
			shapes = append(shapes, Tri{a, b})
		}
	}
	total := 0
	for r := 0; r < 20; r++ {
		for _, s := range shapes {
			total += s.Area() + r*s.Edges()
		}
	}
	squares, rects := 0, 0
	for _, s := range shapes {
		nm := s.Name()
		if nm == "square" {
			squares++
		} else if nm == "rect" {
			rects++
		}
	}
	fmt.Printf("%d %d %d %d\n", total, squares, rects, n-squares-rects)
}
