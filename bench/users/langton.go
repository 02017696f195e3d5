package main

import (
	"bufio"
	"fmt"
	"os"
	"strings"
)

const (
	Left = iota
	Right
	Back
	Ahead
)

type Ant struct {
	x, y, dir int
	rule      []int
	name      string
	steps     int
}

func parseRule(text string) ([]int, error) {
	out := []int{}
	for _, c := range text {
		switch c {
		case 'L':
			out = append(out, Left)
		case 'R':
			out = append(out, Right)
		case 'U':
			out = append(out, Back)
		case 'N':
			out = append(out, Ahead)
		default:
			return nil, fmt.Errorf("rule %s: '%c' is not a turn", text, c)
		}
	}
	return out, nil
}

var DX = []int{0, 1, 0, -1}
var DY = []int{-1, 0, 1, 0}

type pos struct{ x, y int }

type Torus struct {
	w, h  int
	cells map[pos]int
}

func (t *Torus) at(x, y int) int { return t.cells[pos{x, y}] }

func (t *Torus) set(x, y, c int) {
	if c == 0 {
		delete(t.cells, pos{x, y})
	} else {
		t.cells[pos{x, y}] = c
	}
}

func (a *Ant) step(w *Torus) {
	c := w.at(a.x, a.y)
	k := c % len(a.rule)
	switch a.rule[k] {
	case Left:
		a.dir = (a.dir + 3) % 4
	case Right:
		a.dir = (a.dir + 1) % 4
	case Back:
		a.dir = (a.dir + 2) % 4
	}
	w.set(a.x, a.y, (k+1)%len(a.rule))
	a.x = (a.x + DX[a.dir] + w.w) % w.w
	a.y = (a.y + DY[a.dir] + w.h) % w.h
	a.steps++
}

func main() {
	out := bufio.NewWriter(os.Stdout)
	defer out.Flush()
	rules := []string{"RL", "LLRR", "RLR", "LRRRRRLLR", "RRLL", "RL", "LRU", "bad!"}
	ants := []*Ant{}
	for i, text := range rules {
		rule, err := parseRule(text)
		if err != nil {
			fmt.Fprintf(out, "skipped: %s\n", err)
			continue
		}
		ants = append(ants, &Ant{37 * i % 200, 53 * i % 160, i % 4, rule, fmt.Sprintf("%s#%d", text, i), 0})
	}
	world := &Torus{200, 160, map[pos]int{}}
	fmt.Fprintf(out, "%d ants on %dx%d\n", len(ants), world.w, world.h)
	for round := 1; round <= 5; round++ {
		for s := 0; s < 150000; s++ {
			for _, a := range ants {
				a.step(world)
			}
		}
		counts := make([]int, 9)
		for _, c := range world.cells {
			counts[c]++
		}
		parts := []string{}
		for _, n := range counts[1:] {
			parts = append(parts, fmt.Sprint(n))
		}
		fmt.Fprintf(out, "round %d: %d coloured, by colour %s\n", round, len(world.cells), strings.Join(parts, "/"))
		parts = parts[:0]
		for _, a := range ants {
			parts = append(parts, fmt.Sprintf("%s@%d,%d", a.name, a.x, a.y))
		}
		fmt.Fprintf(out, "  %s\n", strings.Join(parts, " "))
	}
	sum := 0
	for y := 0; y < world.h; y++ {
		for x := 0; x < world.w; x++ {
			sum = (sum*3 + world.at(x, y)) % 1000000007
		}
	}
	fmt.Fprintf(out, "grid sum %d\n", sum)
	glyphs := []string{".", "#", "o", "+", "x", "=", "*", "%", "@"}
	for dy := 0; dy < 24; dy++ {
		var b strings.Builder
		for dx := 0; dx < 24; dx++ {
			b.WriteString(glyphs[world.at((90+dx)%world.w, (70+dy)%world.h)])
		}
		fmt.Fprintln(out, b.String())
	}
}
