package main

import (
	"container/heap"
	"fmt"
	"strings"
)

type Rng struct{ s int }

func (r *Rng) below(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s >> 8) % n
}

type Term struct {
	isVar bool
	v     int
}

type Pattern struct {
	rel  string
	a, b Term
}

type Fact struct {
	rel  string
	a, b int
}

type Change struct {
	retract bool
	fact    Fact
	id      int
}

type Token struct {
	facts []int
	binds []int
}

type Rule struct {
	name     string
	priority int
	patterns []Pattern
	test     func([]int) bool
	act      func(Token) []Change
}

type Activation struct {
	rule  int
	token Token
}

type item struct{ prio, seq int }
type agenda []item

func (h agenda) Len() int { return len(h) }
func (h agenda) Less(i, j int) bool {
	if h[i].prio != h[j].prio {
		return h[i].prio < h[j].prio
	}
	return h[i].seq < h[j].seq
}
func (h agenda) Swap(i, j int) { h[i], h[j] = h[j], h[i] }
func (h *agenda) Push(x any)   { *h = append(*h, x.(item)) }
func (h *agenda) Pop() any {
	old := *h
	x := old[len(old)-1]
	*h = old[:len(old)-1]
	return x
}

type Engine struct {
	rules     []Rule
	facts     []Fact
	alive     []bool
	index     map[Fact]int
	alpha     map[string][]int
	beta      [][][]Token
	acts      []Activation
	agenda    agenda
	fired     map[string]int
	order     []string
	retracted int
}

func bind(p Pattern, f Fact, binds []int) []int {
	if p.rel != f.rel {
		return nil
	}
	out := append([]int{}, binds...)
	for _, pr := range [2]struct {
		t Term
		v int
	}{{p.a, f.a}, {p.b, f.b}} {
		if !pr.t.isVar {
			if pr.t.v != pr.v {
				return nil
			}
		} else if out[pr.t.v] < 0 {
			out[pr.t.v] = pr.v
		} else if out[pr.t.v] != pr.v {
			return nil
		}
	}
	return out
}

func newEngine(rules []Rule) *Engine {
	beta := make([][][]Token, len(rules))
	for i, r := range rules {
		beta[i] = make([][]Token, len(r.patterns))
	}
	return &Engine{rules: rules, index: map[Fact]int{}, alpha: map[string][]int{}, beta: beta, fired: map[string]int{}}
}

func with(fs []int, id int) []int {
	out := make([]int, len(fs), len(fs)+1)
	copy(out, fs)
	return append(out, id)
}

func (e *Engine) extend(r, depth int, t Token) {
	e.beta[r][depth] = append(e.beta[r][depth], t)
	rule := e.rules[r]
	if depth == len(rule.patterns)-1 {
		if rule.test(t.binds) {
			e.acts = append(e.acts, Activation{r, t})
			heap.Push(&e.agenda, item{-rule.priority, len(e.acts) - 1})
		}
		return
	}
	p := rule.patterns[depth+1]
	for _, id := range e.alpha[p.rel] {
		if binds := bind(p, e.facts[id], t.binds); binds != nil {
			e.extend(r, depth+1, Token{with(t.facts, id), binds})
		}
	}
}

func (e *Engine) assert(f Fact) {
	if _, ok := e.index[f]; ok {
		return
	}
	id := len(e.facts)
	e.facts = append(e.facts, f)
	e.alive = append(e.alive, true)
	e.index[f] = id
	e.alpha[f.rel] = append(e.alpha[f.rel], id)
	for r := range e.rules {
		for d, p := range e.rules[r].patterns {
			if p.rel != f.rel {
				continue
			}
			var parents []Token
			if d == 0 {
				parents = []Token{{nil, []int{-1, -1, -1}}}
			} else {
				parents = e.beta[r][d-1]
			}
			for _, t := range parents {
				if binds := bind(p, f, t.binds); binds != nil {
					e.extend(r, d, Token{with(t.facts, id), binds})
				}
			}
		}
	}
}

func contains(xs []int, v int) bool {
	for _, x := range xs {
		if x == v {
			return true
		}
	}
	return false
}

func (e *Engine) retract(id int) {
	if !e.alive[id] {
		return
	}
	e.alive[id] = false
	e.retracted++
	f := e.facts[id]
	delete(e.index, f)
	var keep []int
	for _, x := range e.alpha[f.rel] {
		if x != id {
			keep = append(keep, x)
		}
	}
	e.alpha[f.rel] = keep
	for r := range e.beta {
		for d := range e.beta[r] {
			var ts []Token
			for _, t := range e.beta[r][d] {
				if !contains(t.facts, id) {
					ts = append(ts, t)
				}
			}
			e.beta[r][d] = ts
		}
	}
}

func (e *Engine) run() {
	for e.agenda.Len() > 0 {
		a := heap.Pop(&e.agenda).(item)
		act := e.acts[a.seq]
		ok := true
		for _, id := range act.token.facts {
			if !e.alive[id] {
				ok = false
			}
		}
		if !ok {
			continue
		}
		rule := e.rules[act.rule]
		if _, seen := e.fired[rule.name]; !seen {
			e.order = append(e.order, rule.name)
		}
		e.fired[rule.name]++
		for _, c := range rule.act(act.token) {
			if c.retract {
				e.retract(c.id)
			} else {
				e.assert(c.fact)
			}
		}
	}
}

func (e *Engine) count(rel string) int { return len(e.alpha[rel]) }

func v(slot int) Term { return Term{true, slot} }

func rules() []Rule {
	yes := func(b []int) bool { return true }
	as := func(f Fact) Change { return Change{fact: f} }
	return []Rule{
		{"reach", 10, []Pattern{{"edge", v(0), v(1)}}, yes, func(t Token) []Change {
			return []Change{as(Fact{"path", t.binds[0], t.binds[1]})}
		}},
		{"extend", 5, []Pattern{{"path", v(0), v(1)}, {"edge", v(1), v(2)}}, func(b []int) bool { return b[0] != b[2] }, func(t Token) []Change {
			return []Change{as(Fact{"path", t.binds[0], t.binds[2]})}
		}},
		{"mutual", 8, []Pattern{{"path", v(0), v(1)}, {"path", v(1), v(0)}}, func(b []int) bool { return b[0] < b[1] }, func(t Token) []Change {
			return []Change{as(Fact{"mutual", t.binds[0], t.binds[1]})}
		}},
		{"cut", 20, []Pattern{{"block", v(1), Term{false, 0}}, {"edge", v(0), v(1)}}, yes, func(t Token) []Change {
			return []Change{{retract: true, id: t.facts[1]}, as(Fact{"cut", t.binds[0], t.binds[1]})}
		}},
		{"hub", 1, []Pattern{{"cut", v(0), v(1)}, {"cut", v(2), v(1)}}, func(b []int) bool { return b[0] < b[2] }, func(t Token) []Change {
			return []Change{as(Fact{"shared", t.binds[1], 0})}
		}},
	}
}

func main() {
	rng := &Rng{7}
	totals := map[string]int{}
	var order []string
	for g := 0; g < 4; g++ {
		n := 40 + g*4
		e := newEngine(rules())
		for i := 0; i < n*2; i++ {
			a, b := rng.below(n), rng.below(n)
			if a != b {
				e.assert(Fact{"edge", a, b})
			}
		}
		e.run()
		phase1 := fmt.Sprintf("edges %d, paths %d, mutual %d", e.count("edge"), e.count("path"), e.count("mutual"))
		for i := 0; i < n/8; i++ {
			e.assert(Fact{"block", rng.below(n), 0})
		}
		for i := 0; i < n/2; i++ {
			a, b := rng.below(n), rng.below(n)
			if a != b {
				e.assert(Fact{"edge", a, b})
			}
		}
		e.run()
		fmt.Printf("graph %d (%d vertices): %s; then edges %d, paths %d, cut %d, shared %d, retracted %d\n", g, n, phase1, e.count("edge"), e.count("path"), e.count("cut"), e.count("shared"), e.retracted)
		for _, name := range e.order {
			if _, ok := totals[name]; !ok {
				order = append(order, name)
			}
			totals[name] += e.fired[name]
		}
	}
	var parts []string
	for _, k := range order {
		parts = append(parts, fmt.Sprintf("%s %d", k, totals[k]))
	}
	fmt.Printf("rules fired: %s\n", strings.Join(parts, ", "))
}
