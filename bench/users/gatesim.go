package main

import (
	"fmt"
	"sort"
	"strings"
)

const (
	And = iota
	Or
	Xor
	Not
)

type Cell struct{ kind, a, b, out int }

func (c Cell) delay() int {
	switch c.kind {
	case Xor:
		return 3
	case Not:
		return 1
	}
	return 2
}

func (c Cell) eval(v []bool) bool {
	switch c.kind {
	case And:
		return v[c.a] && v[c.b]
	case Or:
		return v[c.a] || v[c.b]
	case Xor:
		return v[c.a] != v[c.b]
	}
	return !v[c.a]
}

func (c Cell) inputs() []int {
	if c.kind == Not {
		return []int{c.a}
	}
	return []int{c.a, c.b}
}

type Circuit struct {
	cells       []Cell
	wires, zero int
}

func (c *Circuit) wire() int { c.wires++; return c.wires - 1 }
func (c *Circuit) put(kind, a, b int) int {
	out := c.wire()
	c.cells = append(c.cells, Cell{kind, a, b, out})
	return out
}
func (c *Circuit) fullAdd(a, b, cin int) (int, int) {
	x := c.put(Xor, a, b)
	s := c.put(Xor, x, cin)
	a1 := c.put(And, a, b)
	a2 := c.put(And, cin, x)
	return s, c.put(Or, a1, a2)
}
func (c *Circuit) add(xs, ys []int) []int {
	var out []int
	carry := c.zero
	for i := range xs {
		s, cy := c.fullAdd(xs[i], ys[i], carry)
		out = append(out, s)
		carry = cy
	}
	return append(out, carry)
}

func multiplier(n int) (*Circuit, []int, []int, []int) {
	c := &Circuit{}
	c.zero = c.wire()
	a := make([]int, n)
	b := make([]int, n)
	for i := range a {
		a[i] = c.wire()
	}
	for i := range b {
		b[i] = c.wire()
	}
	rows := make([][]int, n)
	for i := 0; i < n; i++ {
		for j := 0; j < n; j++ {
			rows[i] = append(rows[i], c.put(And, a[j], b[i]))
		}
	}
	product := []int{rows[0][0]}
	acc := rows[0]
	for i := 1; i < n; i++ {
		shifted := append([]int(nil), acc[1:]...)
		for len(shifted) < n {
			shifted = append(shifted, c.zero)
		}
		acc = c.add(shifted, rows[i])
		product = append(product, acc[0])
	}
	product = append(product, acc[1:]...)
	c.put(Not, product[len(product)-1], 0)
	return c, a, b, product
}

type Ev struct {
	w int
	v bool
}

type Sim struct {
	value           []bool
	fanout          [][]int
	wheel           [][]Ev
	pending, events int
	toggles         []int
}

func (s *Sim) schedule(t, w int, v bool) {
	s.wheel[t%64] = append(s.wheel[t%64], Ev{w, v})
	s.pending++
}

func (s *Sim) settle(cells []Cell) int {
	t, last := 0, 0
	for s.pending > 0 {
		slot := t % 64
		if len(s.wheel[slot]) > 0 {
			due := s.wheel[slot]
			s.wheel[slot] = nil
			s.pending -= len(due)
			for _, e := range due {
				s.events++
				if s.value[e.w] == e.v {
					continue
				}
				s.value[e.w] = e.v
				s.toggles[e.w]++
				last = t
				for _, g := range s.fanout[e.w] {
					cell := cells[g]
					s.schedule(t+cell.delay(), cell.out, cell.eval(s.value))
				}
			}
		}
		t++
	}
	return last
}

func main() {
	bits := 12
	circuit, a, b, product := multiplier(bits)
	cells := circuit.cells
	fanout := make([][]int, circuit.wires)
	for i, cell := range cells {
		for _, w := range cell.inputs() {
			fanout[w] = append(fanout[w], i)
		}
	}
	kinds := map[int]int{}
	for _, c := range cells {
		kinds[c.delay()]++
	}
	var ks []int
	for k := range kinds {
		ks = append(ks, k)
	}
	sort.Ints(ks)
	var kparts []string
	for _, k := range ks {
		kparts = append(kparts, fmt.Sprintf("(%d, %d)", k, kinds[k]))
	}
	fmt.Printf("%d gates on %d wires; by delay [%s]\n", len(cells), circuit.wires, strings.Join(kparts, ", "))
	sim := &Sim{value: make([]bool, circuit.wires), fanout: fanout, wheel: make([][]Ev, 64), toggles: make([]int, circuit.wires)}
	for _, cell := range cells {
		sim.schedule(0, cell.out, cell.eval(sim.value))
	}
	sim.settle(cells)
	seed := 77
	wrong, slowest, totalTime, glitches := 0, 0, 0, 0
	buckets := map[int]int{}
	before := make([]bool, len(product))
	vectors := 800
	for v := 0; v < vectors; v++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		x := seed / 65536 % (1 << bits)
		seed = (seed*1103515245 + 12345) % 2147483648
		y := seed / 65536 % (1 << bits)
		marks := make([]int, len(product))
		for i, w := range product {
			marks[i] = sim.toggles[w]
		}
		for i := 0; i < bits; i++ {
			sim.schedule(0, a[i], (x>>i)&1 == 1)
			sim.schedule(0, b[i], (y>>i)&1 == 1)
		}
		t := sim.settle(cells)
		got := 0
		for i, w := range product {
			if sim.value[w] {
				got |= 1 << i
			}
			flips := sim.toggles[w] - marks[i]
			changed := 0
			if sim.value[w] != before[i] {
				changed = 1
			}
			glitches += flips - changed
			before[i] = sim.value[w]
		}
		if got != x*y {
			wrong++
		}
		if t > slowest {
			slowest = t
		}
		totalTime += t
		buckets[t/20*20]++
	}
	fmt.Printf("%d vectors, %d wrong products, %d events\n", vectors, wrong, sim.events)
	fmt.Printf("settling: slowest %d, mean %d.%d\n", slowest, totalTime*10/vectors/10, totalTime*10/vectors%10)
	var bs []int
	for k := range buckets {
		bs = append(bs, k)
	}
	sort.Ints(bs)
	for _, k := range bs {
		fmt.Printf("  %3d-%-3d %s %d\n", k, k+19, strings.Repeat("#", buckets[k]*60/vectors), buckets[k])
	}
	fmt.Printf("glitches on the product's wires: %d\n", glitches)
	busiest := make([]int, len(product))
	for i := range busiest {
		busiest[i] = i
	}
	sort.Slice(busiest, func(i, j int) bool {
		ti, tj := sim.toggles[product[busiest[i]]], sim.toggles[product[busiest[j]]]
		if ti != tj {
			return ti > tj
		}
		return busiest[i] < busiest[j]
	})
	var bp []string
	for _, i := range busiest[:4] {
		bp = append(bp, fmt.Sprintf("(%d, %d)", i, sim.toggles[product[i]]))
	}
	fmt.Printf("busiest product bits: [%s]\n", strings.Join(bp, ", "))
}
