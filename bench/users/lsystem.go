package main

import (
	"fmt"
	"strings"
)

type Rules struct {
	name  string
	axiom string
	rules map[rune]string
	depth int
}

func (r Rules) grow() string {
	word := r.axiom
	for i := 0; i < r.depth; i++ {
		var parts []string
		for _, c := range word {
			if s, ok := r.rules[c]; ok {
				parts = append(parts, s)
			} else {
				parts = append(parts, string(c))
			}
		}
		word = strings.Join(parts, "")
	}
	return word
}

type Pos struct{ x, y int }

type Step int

const (
	Forward Step = iota
	Left
	Right
	Push
	Pop
	Skip
)

func stepOf(c rune) Step {
	switch c {
	case 'F', 'G':
		return Forward
	case '+':
		return Left
	case '-':
		return Right
	case '[':
		return Push
	case ']':
		return Pop
	}
	return Skip
}

type Turtle interface {
	act(s Step)
	summary() string
}

func walk(t Turtle, word string) {
	for _, c := range word {
		t.act(stepOf(c))
	}
}

func delta(h int) Pos {
	switch h {
	case 0:
		return Pos{1, 0}
	case 1:
		return Pos{0, 1}
	case 2:
		return Pos{-1, 0}
	}
	return Pos{0, -1}
}

func key(p Pos) int { return (p.x+1000000)*2000003 + (p.y + 1000000) }

type frame struct {
	at Pos
	h  int
}

type Walker struct {
	at        Pos
	heading   int
	stack     []frame
	seen      map[int]struct{}
	crossings int
	lo, hi    Pos
	moves     int
}

func newWalker() *Walker {
	w := &Walker{seen: map[int]struct{}{}}
	w.seen[key(w.at)] = struct{}{}
	return w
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

func (w *Walker) act(s Step) {
	switch s {
	case Forward:
		d := delta(w.heading)
		w.at = Pos{w.at.x + d.x, w.at.y + d.y}
		w.moves++
		k := key(w.at)
		if _, ok := w.seen[k]; ok {
			w.crossings++
		} else {
			w.seen[k] = struct{}{}
		}
		w.lo = Pos{min(w.lo.x, w.at.x), min(w.lo.y, w.at.y)}
		w.hi = Pos{max(w.hi.x, w.at.x), max(w.hi.y, w.at.y)}
	case Left:
		w.heading = (w.heading + 1) % 4
	case Right:
		w.heading = (w.heading + 3) % 4
	case Push:
		w.stack = append(w.stack, frame{w.at, w.heading})
	case Pop:
		if n := len(w.stack); n > 0 {
			top := w.stack[n-1]
			w.stack = w.stack[:n-1]
			w.at = top.at
			w.heading = top.h
		}
	}
}

func (w *Walker) summary() string {
	return fmt.Sprintf("moves %d cells %d crossings %d box %d,%d..%d,%d end %d,%d", w.moves, len(w.seen), w.crossings, w.lo.x, w.lo.y, w.hi.x, w.hi.y, w.at.x, w.at.y)
}

type Counter struct {
	order   []string
	counts  map[string]int
	run     int
	longest int
}

var stepNames = []string{"forward", "left", "right", "push", "pop", "skip"}

func (c *Counter) act(s Step) {
	name := stepNames[s]
	if _, ok := c.counts[name]; !ok {
		c.order = append(c.order, name)
	}
	c.counts[name]++
	if s == Left || s == Right {
		c.run++
		c.longest = max(c.longest, c.run)
	} else {
		c.run = 0
	}
}

func (c *Counter) summary() string {
	var parts []string
	for _, k := range c.order {
		parts = append(parts, fmt.Sprintf("%s=%d", k, c.counts[k]))
	}
	return fmt.Sprintf("%s longest turn run %d", strings.Join(parts, " "), c.longest)
}

func checksum(word string) int {
	h := 17
	for _, c := range word {
		h = (h*31 + int(c)) % 1000000007
	}
	return h
}

func main() {
	systems := []Rules{
		{"dragon", "FX", map[rune]string{'X': "X+YF+", 'Y': "-FX-Y"}, 19},
		{"hilbert", "A", map[rune]string{'A': "+BF-AFA-FB+", 'B': "-AF+BFB+FA-"}, 10},
		{"koch square", "F", map[rune]string{'F': "F+F-F-F+F"}, 7},
		{"plant", "X", map[rune]string{'X': "F[+X][-X]FX", 'F': "FF"}, 9},
		{"peano", "L", map[rune]string{'L': "LFRFL-F-RFLFR+F+LFRFL", 'R': "RFLFR+F+LFRFL-F-RFLFR"}, 5},
	}
	for _, sys := range systems {
		word := sys.grow()
		w := newWalker()
		walk(w, word)
		c := &Counter{counts: map[string]int{}}
		walk(c, word)
		fmt.Printf("%s: length %d checksum %d\n", sys.name, len([]rune(word)), checksum(word))
		fmt.Printf("  %s\n", w.summary())
		fmt.Printf("  %s\n", c.summary())
	}
}
