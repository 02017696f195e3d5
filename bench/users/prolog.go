package main

import (
	"fmt"
	"strings"
)

type Kind int

const (
	Atom Kind = iota
	Int
	Var
	Comp
)

type Term struct {
	kind Kind
	name string
	n    int
	args []*Term
}

type Clause struct {
	head  *Term
	body  []*Term
	nvars int
}

type Machine struct {
	db      map[string][]Clause
	binds   []*Term
	trail   []int
	answers []string
	steps   int
}

func keyOf(t *Term) string {
	switch t.kind {
	case Comp:
		return fmt.Sprintf("%s/%d", t.name, len(t.args))
	case Atom:
		return t.name + "/0"
	}
	return "?"
}

func (m *Machine) fresh(n int) int {
	base := len(m.binds)
	for i := 0; i < n; i++ {
		m.binds = append(m.binds, nil)
	}
	return base
}

func (m *Machine) deref(t *Term) *Term {
	for t.kind == Var {
		b := m.binds[t.n]
		if b == nil {
			return t
		}
		t = b
	}
	return t
}

func (m *Machine) bind(id int, t *Term) {
	m.binds[id] = t
	m.trail = append(m.trail, id)
}

func (m *Machine) undo(mark int) {
	for len(m.trail) > mark {
		id := m.trail[len(m.trail)-1]
		m.trail = m.trail[:len(m.trail)-1]
		m.binds[id] = nil
	}
}

func (m *Machine) unify(x, y *Term) bool {
	a, b := m.deref(x), m.deref(y)
	if a.kind == Var {
		if b.kind == Var && b.n == a.n {
			return true
		}
		m.bind(a.n, b)
		return true
	}
	if b.kind == Var {
		m.bind(b.n, a)
		return true
	}
	if a.kind != b.kind {
		return false
	}
	switch a.kind {
	case Atom:
		return a.name == b.name
	case Int:
		return a.n == b.n
	}
	if a.name != b.name || len(a.args) != len(b.args) {
		return false
	}
	for k := range a.args {
		if !m.unify(a.args[k], b.args[k]) {
			return false
		}
	}
	return true
}

func rename(t *Term, base int) *Term {
	switch t.kind {
	case Var:
		return &Term{kind: Var, n: base + t.n}
	case Comp:
		args := make([]*Term, len(t.args))
		for i, a := range t.args {
			args[i] = rename(a, base)
		}
		return &Term{kind: Comp, name: t.name, args: args}
	}
	return t
}

func (m *Machine) show(t *Term) string {
	t = m.deref(t)
	switch t.kind {
	case Atom:
		return t.name
	case Int:
		return fmt.Sprint(t.n)
	case Var:
		return fmt.Sprintf("_%d", t.n)
	}
	if t.name == "." {
		var items []string
		cur := t
		for {
			c := m.deref(cur)
			if c.kind == Comp && c.name == "." && len(c.args) == 2 {
				items = append(items, m.show(c.args[0]))
				cur = c.args[1]
			} else if c.kind == Atom && c.name == "[]" {
				break
			} else {
				items = append(items, "|"+m.show(cur))
				break
			}
		}
		return "[" + strings.Join(items, ", ") + "]"
	}
	parts := make([]string, len(t.args))
	for i, a := range t.args {
		parts[i] = m.show(a)
	}
	return t.name + "(" + strings.Join(parts, ", ") + ")"
}

func (m *Machine) solve(goals []*Term, watch *Term, keep int) int {
	if len(goals) == 0 {
		if len(m.answers) < keep {
			m.answers = append(m.answers, m.show(watch))
		}
		return 1
	}
	goal := goals[0]
	clauses, ok := m.db[keyOf(goal)]
	if !ok {
		return 0
	}
	found := 0
	for _, c := range clauses {
		m.steps++
		mark := len(m.trail)
		base := m.fresh(c.nvars)
		if m.unify(goal, rename(c.head, base)) {
			next := make([]*Term, 0, len(c.body)+len(goals)-1)
			for _, b := range c.body {
				next = append(next, rename(b, base))
			}
			next = append(next, goals[1:]...)
			found += m.solve(next, watch, keep)
		}
		m.undo(mark)
		m.binds = m.binds[:base]
	}
	return found
}

func atom(s string) *Term               { return &Term{kind: Atom, name: s} }
func v(id int) *Term                    { return &Term{kind: Var, n: id} }
func comp(f string, args ...*Term) *Term { return &Term{kind: Comp, name: f, args: args} }
func num(n int) *Term                   { return &Term{kind: Int, n: n} }

func listOf(xs []*Term) *Term {
	t := atom("[]")
	for i := len(xs) - 1; i >= 0; i-- {
		t = comp(".", xs[i], t)
	}
	return t
}

func (m *Machine) add(head *Term, body []*Term, nvars int) {
	k := keyOf(head)
	m.db[k] = append(m.db[k], Clause{head, body, nvars})
}

func (m *Machine) query(goal *Term, nvars int, watch *Term) int {
	m.binds = make([]*Term, nvars)
	m.trail = nil
	m.answers = nil
	return m.solve([]*Term{goal}, watch, 4)
}

func quoted(xs []string) string {
	parts := make([]string, len(xs))
	for i, x := range xs {
		parts[i] = "\"" + x + "\""
	}
	return "[" + strings.Join(parts, ", ") + "]"
}

func ints(n int) []*Term {
	xs := make([]*Term, n)
	for k := range xs {
		xs[k] = num(k)
	}
	return xs
}

func main() {
	m := &Machine{db: map[string][]Clause{}}
	for i := 1; i < 1000; i++ {
		m.add(comp("parent", atom(fmt.Sprintf("p%d", (i-1)/3)), atom(fmt.Sprintf("p%d", i))), nil, 0)
	}
	m.add(comp("anc", v(0), v(1)), []*Term{comp("parent", v(0), v(1))}, 2)
	m.add(comp("anc", v(0), v(1)), []*Term{comp("parent", v(0), v(2)), comp("anc", v(2), v(1))}, 3)
	m.add(comp("append", atom("[]"), v(0), v(0)), nil, 1)
	m.add(comp("append", comp(".", v(0), v(1)), v(2), comp(".", v(0), v(3))), []*Term{comp("append", v(1), v(2), v(3))}, 4)
	m.add(comp("nrev", atom("[]"), atom("[]")), nil, 0)
	m.add(comp("nrev", comp(".", v(0), v(1)), v(2)), []*Term{comp("nrev", v(1), v(3)), comp("append", v(3), comp(".", v(0), atom("[]")), v(2))}, 4)

	n := m.query(comp("anc", atom("p4"), v(0)), 1, v(0))
	fmt.Printf("descendants of p4: %d, first %s\n", n, quoted(m.answers))
	n2 := m.query(comp("anc", v(0), atom("p999")), 1, v(0))
	fmt.Printf("ancestors of p999: %d, %s\n", n2, quoted(m.answers))
	xs := listOf(ints(40))
	n3 := m.query(comp("append", v(0), v(1), xs), 2, comp("split", v(0), v(1)))
	fmt.Printf("splits of a 40-list: %d, first %s\n", n3, quoted(m.answers[0:2]))
	rev := ""
	for i := 0; i < 60; i++ {
		m.query(comp("nrev", listOf(ints(30)), v(0)), 1, v(0))
		rev = m.answers[0]
	}
	fmt.Printf("nrev: %s\n", rev)
	fmt.Printf("steps %d\n", m.steps)
}
