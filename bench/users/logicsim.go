package main

import "fmt"

const (
	gInput = iota
	gConst
	gNot
	gAnd
	gOr
	gXor
	gNand
)

type Gate struct {
	kind int
	a, b int
	v    bool
}

func (g Gate) delay() int {
	switch g.kind {
	case gInput, gConst:
		return 0
	case gNot:
		return 1
	case gNand:
		return 2
	case gAnd, gOr:
		return 3
	}
	return 4
}

func (g Gate) operands() []int {
	switch g.kind {
	case gInput, gConst:
		return nil
	case gNot:
		return []int{g.a}
	}
	return []int{g.a, g.b}
}

type Net struct {
	gates   []Gate
	fanout  [][]int
	value   []bool
	planned []bool
}

func (n *Net) add(g Gate) int {
	id := len(n.gates)
	n.gates = append(n.gates, g)
	n.fanout = append(n.fanout, nil)
	v := g.kind == gConst && g.v
	n.value = append(n.value, v)
	n.planned = append(n.planned, v)
	ops := g.operands()
	for i, a := range ops {
		if i == 0 || a != ops[0] {
			n.fanout[a] = append(n.fanout[a], id)
		}
	}
	return id
}

func (n *Net) inputs(k int) []int {
	out := make([]int, k)
	for i := range out {
		out[i] = n.add(Gate{kind: gInput})
	}
	return out
}

func (n *Net) fullAdder(a, b, c int) (int, int) {
	x := n.add(Gate{kind: gXor, a: a, b: b})
	s := n.add(Gate{kind: gXor, a: x, b: c})
	n1 := n.add(Gate{kind: gNand, a: a, b: b})
	n2 := n.add(Gate{kind: gNand, a: x, b: c})
	return s, n.add(Gate{kind: gNand, a: n1, b: n2})
}

func (n *Net) adder(xs, ys []int, carry int) ([]int, int) {
	c := carry
	var out []int
	for i := range xs {
		s, co := n.fullAdder(xs[i], ys[i], c)
		out = append(out, s)
		c = co
	}
	return out, c
}

func (n *Net) multiplier(xs, ys []int) []int {
	zero := n.add(Gate{kind: gConst})
	k := len(xs)
	var acc []int
	for i := 0; i < k; i++ {
		acc = append(acc, n.add(Gate{kind: gAnd, a: xs[i], b: ys[0]}))
	}
	acc = append(acc, zero)
	var out []int
	for j := 1; j < k; j++ {
		out = append(out, acc[0])
		row := make([]int, k)
		for i := 0; i < k; i++ {
			row[i] = n.add(Gate{kind: gAnd, a: xs[i], b: ys[j]})
		}
		sum, co := n.adder(acc[1:], row, zero)
		acc = append(sum, co)
	}
	return append(out, acc...)
}

func (n *Net) less(xs, ys []int) int {
	one := n.add(Gate{kind: gConst, v: true})
	inv := make([]int, len(ys))
	for i, y := range ys {
		inv[i] = n.add(Gate{kind: gNot, a: y})
	}
	_, carry := n.adder(xs, inv, one)
	return n.add(Gate{kind: gNot, a: carry})
}

func (n *Net) eval(id int) bool {
	v := n.value
	g := n.gates[id]
	switch g.kind {
	case gInput:
		return v[id]
	case gConst:
		return g.v
	case gNot:
		return !v[g.a]
	case gAnd:
		return v[g.a] && v[g.b]
	case gOr:
		return v[g.a] || v[g.b]
	case gXor:
		return v[g.a] != v[g.b]
	}
	return !(v[g.a] && v[g.b])
}

type Probe interface {
	changed(node, time int, value bool)
	settled()
	report() string
}

type Toggles struct{ count, lastTime int }

func (t *Toggles) changed(node, time int, value bool) {
	t.count++
	if time > t.lastTime {
		t.lastTime = time
	}
}
func (t *Toggles) settled() {}
func (t *Toggles) report() string {
	return fmt.Sprintf("toggles %d, latest change at %d", t.count, t.lastTime)
}

type Glitches struct {
	seen            map[int]int
	glitches, worst int
}

func (g *Glitches) changed(node, time int, value bool) {
	n := g.seen[node] + 1
	g.seen[node] = n
	if n == 2 {
		g.glitches++
	}
	if n > g.worst {
		g.worst = n
	}
}
func (g *Glitches) settled() { g.seen = map[int]int{} }
func (g *Glitches) report() string {
	return fmt.Sprintf("glitching nodes %d, most changes of one node %d", g.glitches, g.worst)
}

type Event struct {
	node  int
	value bool
}

type Sim struct {
	wheel        [][]Event
	pending, now int
	mark         []int
	round        int
}

func (s *Sim) schedule(net *Net, node int, value bool) {
	slot := (s.now + net.gates[node].delay()) % len(s.wheel)
	net.planned[node] = value
	s.wheel[slot] = append(s.wheel[slot], Event{node, value})
	s.pending++
}

func (s *Sim) settle(net *Net, probes []Probe) int {
	start := s.now
	for s.pending > 0 {
		slot := s.now % len(s.wheel)
		if len(s.wheel[slot]) == 0 {
			s.now++
			continue
		}
		events := s.wheel[slot]
		s.wheel[slot] = nil
		s.pending -= len(events)
		s.round++
		var reached []int
		for _, e := range events {
			if net.value[e.node] == e.value {
				continue
			}
			net.value[e.node] = e.value
			for _, p := range probes {
				p.changed(e.node, s.now-start, e.value)
			}
			for _, g := range net.fanout[e.node] {
				if s.mark[g] != s.round {
					s.mark[g] = s.round
					reached = append(reached, g)
				}
			}
		}
		for _, g := range reached {
			v := net.eval(g)
			if v != net.planned[g] {
				s.schedule(net, g, v)
			}
		}
		s.now++
	}
	for _, p := range probes {
		p.settled()
	}
	return s.now - start
}

func setBits(sim *Sim, net *Net, nodes []int, x int) {
	for i, n := range nodes {
		b := (x>>i)&1 == 1
		if b != net.planned[n] {
			sim.schedule(net, n, b)
		}
	}
}

func readBits(net *Net, nodes []int) int {
	x := 0
	for i, n := range nodes {
		if net.value[n] {
			x |= 1 << i
		}
	}
	return x
}

func main() {
	net := &Net{}
	a := net.inputs(32)
	b := net.inputs(32)
	cin := net.add(Gate{kind: gInput})
	sum, cout := net.adder(a, b, cin)
	ma := net.inputs(16)
	mb := net.inputs(16)
	prod := net.multiplier(ma, mb)
	lt := net.less(ma, mb)
	fmt.Printf("gates %d, product bits %d\n", len(net.gates), len(prod))
	for id := range net.gates {
		net.value[id] = net.eval(id)
		net.planned[id] = net.value[id]
	}
	sim := &Sim{wheel: make([][]Event, 16), mark: make([]int, len(net.gates))}
	probes := []Probe{&Toggles{}, &Glitches{seen: map[int]int{}}}
	sim.settle(net, probes)
	s := 7
	wrong, slowest, total := 0, 0, 0
	vectors := 2500
	for v := 0; v < vectors; v++ {
		s = (s*1103515245 + 12345) % 2147483648
		x := s
		s = (s*1103515245 + 12345) % 2147483648
		y := s
		c := v % 2
		setBits(sim, net, a, x)
		setBits(sim, net, b, y)
		setBits(sim, net, []int{cin}, c)
		setBits(sim, net, ma, x>>7)
		setBits(sim, net, mb, y>>9)
		settle := sim.settle(net, probes)
		if settle > slowest {
			slowest = settle
		}
		total += settle
		got := readBits(net, sum) | readBits(net, []int{cout})<<32
		p := readBits(net, prod)
		less := net.value[lt]
		mx := (x >> 7) & 65535
		my := (y >> 9) & 65535
		if got != (x&0xffffffff)+(y&0xffffffff)+c || p != mx*my || less != (mx < my) {
			wrong++
			if wrong <= 3 {
				fmt.Printf("vector %d: %d + %d + %d gave %d, %d * %d gave %d\n", v, x, y, c, got, mx, my, p)
			}
		}
	}
	fmt.Printf("vectors %d, wrong %d, slowest settle %d, mean %d\n", vectors, wrong, slowest, total/vectors)
	for _, p := range probes {
		fmt.Println(p.report())
	}
}
