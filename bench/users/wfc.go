package main

import (
	"fmt"
	"strings"
)

const (
	Deep = iota
	Sea
	Sand
	Grass
	Forest
	Hill
	Peak
	Town
	Dock
	NT
)

var glyphs = []string{"~", "-", ".", ",", "T", "n", "^", "o", "D"}
var weights = []int{2, 2, 3, 12, 7, 4, 2, 1, 1}

var DX = []int{0, 1, 0, -1}
var DY = []int{-1, 0, 1, 0}

func abs(x int) int {
	if x < 0 {
		return -x
	}
	return x
}

func fits(a, b, d int) bool {
	switch {
	case (a == Town && b == Grass) || (a == Grass && b == Town):
		return true
	case a == Town || b == Town:
		return false
	case a == Dock && b == Sea:
		return d == 0
	case a == Sea && b == Dock:
		return d == 2
	case a == Dock && b == Sand:
		return d != 0
	case a == Sand && b == Dock:
		return d != 2
	case a == Dock || b == Dock:
		return false
	}
	return abs(a-b) <= 1
}

func makeRules() []int {
	allowed := make([]int, NT*4)
	for a := 0; a < NT; a++ {
		for d := 0; d < 4; d++ {
			m := 0
			for b := 0; b < NT; b++ {
				if fits(a, b, d) {
					m |= 1 << b
				}
			}
			allowed[a*4+d] = m
		}
	}
	return allowed
}

type Rng struct{ state int }

func (r *Rng) next(n int) int {
	r.state = (r.state*1103515245 + 12345) % 2147483648
	return (r.state / 65536) % n
}

func bits(m int) int {
	c := 0
	for x := m; x != 0; x &= x - 1 {
		c++
	}
	return c
}

type Wave struct {
	w, h  int
	cells []int
	noise []int
}

func (wv *Wave) propagate(rules []int, start int) bool {
	stack := []int{start}
	for len(stack) > 0 {
		at := stack[len(stack)-1]
		stack = stack[:len(stack)-1]
		x, y := at%wv.w, at/wv.w
		here := wv.cells[at]
		for d := 0; d < 4; d++ {
			nx, ny := x+DX[d], y+DY[d]
			if nx < 0 || ny < 0 || nx >= wv.w || ny >= wv.h {
				continue
			}
			ok := 0
			for t := 0; t < NT; t++ {
				if here&(1<<t) != 0 {
					ok |= rules[t*4+d]
				}
			}
			n := ny*wv.w + nx
			before := wv.cells[n]
			after := before & ok
			if after == 0 {
				return false
			}
			if after != before {
				wv.cells[n] = after
				stack = append(stack, n)
			}
		}
	}
	return true
}

func (wv *Wave) pick() int {
	best, bestCount, bestNoise := -1, 1<<20, 0
	for i, m := range wv.cells {
		c := bits(m)
		if c <= 1 {
			continue
		}
		if c < bestCount || (c == bestCount && wv.noise[i] < bestNoise) {
			best, bestCount, bestNoise = i, c, wv.noise[i]
		}
	}
	return best
}

func (wv *Wave) collapse(rules []int, rng *Rng) bool {
	for {
		i := wv.pick()
		if i < 0 {
			return true
		}
		m := wv.cells[i]
		total := 0
		for t := 0; t < NT; t++ {
			if m&(1<<t) != 0 {
				total += weights[t]
			}
		}
		roll := rng.next(total)
		chosen := -1
		for t := 0; t < NT; t++ {
			if m&(1<<t) != 0 && chosen < 0 {
				if roll < weights[t] {
					chosen = t
				} else {
					roll -= weights[t]
				}
			}
		}
		wv.cells[i] = 1 << chosen
		if !wv.propagate(rules, i) {
			return false
		}
	}
}

func tileOf(m int) int {
	for t := 0; t < NT; t++ {
		if m == 1<<t {
			return t
		}
	}
	return Deep
}

func generate(rules []int, w, h, seed int) (*Wave, int) {
	for attempt := 1; ; attempt++ {
		rng := &Rng{seed*1000 + attempt}
		full := (1 << NT) - 1
		wv := &Wave{w: w, h: h, cells: make([]int, w*h), noise: make([]int, w*h)}
		for i := range wv.cells {
			wv.cells[i] = full
		}
		for i := range wv.noise {
			wv.noise[i] = rng.next(1000000)
		}
		ok := true
		pins := [][3]int{{w / 2, h / 2, Peak}, {0, 0, Deep}, {w - 1, 0, Deep}, {0, h - 1, Deep}, {w - 1, h - 1, Deep}}
		for _, p := range pins {
			wv.cells[p[1]*w+p[0]] = 1 << p[2]
			if !wv.propagate(rules, p[1]*w+p[0]) {
				ok = false
			}
		}
		if ok && !wv.collapse(rules, rng) {
			ok = false
		}
		if ok {
			return wv, attempt
		}
	}
}

func main() {
	rules := makeRules()
	grand := 0
	for seed := 1; seed <= 10; seed++ {
		wv, attempts := generate(rules, 96, 48, seed)
		counts := make([]int, NT)
		for _, m := range wv.cells {
			counts[tileOf(m)]++
		}
		parts := make([]string, NT)
		for t := 0; t < NT; t++ {
			parts[t] = fmt.Sprintf("%s%d", glyphs[t], counts[t])
		}
		fmt.Printf("map %d: %d attempt(s), %s\n", seed, attempts, strings.Join(parts, " "))
		if seed == 1 {
			for y := 0; y < wv.h; y++ {
				var b strings.Builder
				for x := 0; x < wv.w; x++ {
					b.WriteString(glyphs[tileOf(wv.cells[y*wv.w+x])])
				}
				fmt.Println(b.String())
			}
		}
		for _, m := range wv.cells {
			grand = (grand*11 + tileOf(m)) % 1000000007
		}
	}
	fmt.Printf("check %d\n", grand)
}
