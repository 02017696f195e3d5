package main

import (
	"fmt"
	"strings"
)

type Turtle struct{ x, y, dir int }
type P struct{ x, y int }
type E struct{ a, b, c, d int }

type Drawing struct {
	segments int
	points   map[P]bool
	edges    map[E]bool
	lo, hi   P
	end      Turtle
}

type Lsystem interface {
	name() string
	axiom() string
	rule(c rune) (string, bool)
	dirs() int
	draws(c rune) bool
}

func grow(sys Lsystem, n int) string {
	s := sys.axiom()
	for i := 0; i < n; i++ {
		var b strings.Builder
		for _, c := range s {
			if r, ok := sys.rule(c); ok {
				b.WriteString(r)
			} else {
				b.WriteRune(c)
			}
		}
		s = b.String()
	}
	return s
}

func less(a, b P) bool { return a.x < b.x || (a.x == b.x && a.y < b.y) }

func draw(sys Lsystem, s string) Drawing {
	steps := []P{{1, 0}, {1, -1}, {0, -1}, {-1, 0}, {-1, 1}, {0, 1}}
	if sys.dirs() == 4 {
		steps = []P{{1, 0}, {0, -1}, {-1, 0}, {0, 1}}
	}
	t := Turtle{}
	var stack []Turtle
	d := Drawing{points: map[P]bool{{0, 0}: true}, edges: map[E]bool{}}
	n := sys.dirs()
	for _, c := range s {
		switch {
		case c == '+':
			t.dir = (t.dir + 1) % n
		case c == '-':
			t.dir = (t.dir + n - 1) % n
		case c == '[':
			stack = append(stack, t)
		case c == ']':
			if len(stack) > 0 {
				t = stack[len(stack)-1]
				stack = stack[:len(stack)-1]
			}
		case sys.draws(c):
			st := steps[t.dir]
			nx, ny := t.x+st.x, t.y+st.y
			d.segments++
			d.points[P{nx, ny}] = true
			if less(P{t.x, t.y}, P{nx, ny}) {
				d.edges[E{t.x, t.y, nx, ny}] = true
			} else {
				d.edges[E{nx, ny, t.x, t.y}] = true
			}
			d.lo = P{min(d.lo.x, nx), min(d.lo.y, ny)}
			d.hi = P{max(d.hi.x, nx), max(d.hi.y, ny)}
			t.x, t.y = nx, ny
		}
	}
	d.end = t
	return d
}

type Table struct {
	title, start string
	rules        map[rune]string
	turns        int
	pen          string
}

func (t Table) name() string  { return t.title }
func (t Table) axiom() string { return t.start }
func (t Table) rule(c rune) (string, bool) {
	r, ok := t.rules[c]
	return r, ok
}
func (t Table) dirs() int         { return t.turns }
func (t Table) draws(c rune) bool { return strings.ContainsRune(t.pen, c) }

type Dragon struct{}

func (Dragon) name() string  { return "dragon" }
func (Dragon) axiom() string { return "FX" }
func (Dragon) rule(c rune) (string, bool) {
	switch c {
	case 'X':
		return "X+YF+", true
	case 'Y':
		return "-FX-Y", true
	}
	return "", false
}
func (Dragon) dirs() int         { return 4 }
func (Dragon) draws(c rune) bool { return c == 'F' }

func report(sys Lsystem, n int) Drawing {
	s := grow(sys, n)
	d := draw(sys, s)
	fmt.Printf("%-10s gen %2d: %7d symbols, %6d segments, %6d points, %6d edges, box %dx%d, ends at (%d, %d) facing %d\n",
		sys.name(), n, len(s), d.segments, len(d.points), len(d.edges), d.hi.x-d.lo.x, d.hi.y-d.lo.y, d.end.x, d.end.y, d.end.dir)
	return d
}

func render(d Drawing, w, h int) []string {
	grid := make([][]byte, h)
	for i := range grid {
		grid[i] = []byte(strings.Repeat(".", w))
	}
	spanx := d.hi.x - d.lo.x + 1
	spany := d.hi.y - d.lo.y + 1
	for p := range d.points {
		grid[(p.y-d.lo.y)*h/spany][(p.x-d.lo.x)*w/spanx] = '#'
	}
	out := make([]string, h)
	for i, r := range grid {
		out[i] = string(r)
	}
	return out
}

func main() {
	koch := Table{"koch", "F--F--F", map[rune]string{'F': "F+F--F+F"}, 6, "F"}
	arrow := Table{"arrowhead", "A", map[rune]string{'A': "B-A-B", 'B': "A+B+A"}, 6, "AB"}
	plant := Table{"plant", "X", map[rune]string{'X': "F+[[X]-X]-F[-X]+X", 'F': "FF"}, 6, "F"}
	hilbert := Table{"hilbert", "A", map[rune]string{'A': "+BF-AFA-FB+", 'B': "-AF+BFB+FA-"}, 4, "F"}
	report(koch, 7)
	report(arrow, 10)
	report(plant, 7)
	h := report(hilbert, 8)
	fmt.Printf("hilbert visits every point of its square once: %v\n", len(h.points) == 256*256 && h.segments+1 == len(h.points))
	dragon := Dragon{}
	d := report(dragon, 18)
	fmt.Printf("dragon retraces no edge: %v\n", len(d.edges) == d.segments)
	small := draw(dragon, grow(dragon, 10))
	for _, line := range render(small, 64, 20) {
		fmt.Println(line)
	}
}

func min(a, b int) int {
	if a < b {
		return a
	}
	return b
}

func max(a, b int) int {
	if a > b {
		return a
	}
	return b
}
