package main

import (
	"fmt"
	"sort"
	"strconv"
	"strings"
)

type Value struct {
	text bool
	n    int
	s    string
}

func I(n int) Value    { return Value{n: n} }
func S(s string) Value { return Value{text: true, s: s} }

func asInt(v Value) int {
	if v.text {
		return 0
	}
	return v.n
}

func asText(v Value) string {
	if v.text {
		return v.s
	}
	return strconv.Itoa(v.n)
}

type Row = []Value

type Op interface{ next() (Row, bool) }

type Scan struct {
	rows []Row
	at   int
}

func (s *Scan) next() (Row, bool) {
	if s.at >= len(s.rows) {
		return nil, false
	}
	s.at++
	return s.rows[s.at-1], true
}

type Filter struct {
	child Op
	keep  func(Row) bool
}

func (f *Filter) next() (Row, bool) {
	for {
		r, ok := f.child.next()
		if !ok {
			return nil, false
		}
		if f.keep(r) {
			return r, true
		}
	}
}

type Project struct {
	child Op
	exprs []func(Row) Value
}

func (p *Project) next() (Row, bool) {
	r, ok := p.child.next()
	if !ok {
		return nil, false
	}
	out := make(Row, 0, len(p.exprs))
	for _, e := range p.exprs {
		out = append(out, e(r))
	}
	return out, true
}

type HashJoin struct {
	build, probe       Op
	buildKey, probeKey int
	table              map[int][]Row
	built              bool
	pending            []Row
}

func (h *HashJoin) next() (Row, bool) {
	if !h.built {
		h.table = map[int][]Row{}
		for {
			r, ok := h.build.next()
			if !ok {
				break
			}
			k := asInt(r[h.buildKey])
			h.table[k] = append(h.table[k], r)
		}
		h.built = true
	}
	for len(h.pending) == 0 {
		p, ok := h.probe.next()
		if !ok {
			return nil, false
		}
		for _, m := range h.table[asInt(p[h.probeKey])] {
			joined := append(append(Row(nil), p...), m...)
			h.pending = append(h.pending, joined)
		}
	}
	r := h.pending[len(h.pending)-1]
	h.pending = h.pending[:len(h.pending)-1]
	return r, true
}

type Agg struct {
	kind string
	col  int
}

type GroupBy struct {
	child Op
	keys  []int
	aggs  []Agg
	out   []Row
	done  bool
	at    int
}

func (g *GroupBy) next() (Row, bool) {
	if !g.done {
		index := map[string]int{}
		accs := [][]int{}
		firsts := []Row{}
		for {
			r, ok := g.child.next()
			if !ok {
				break
			}
			parts := make([]string, len(g.keys))
			for i, k := range g.keys {
				parts[i] = asText(r[k])
			}
			key := strings.Join(parts, "\x01")
			gi, found := index[key]
			if !found {
				gi = len(accs)
				index[key] = gi
				acc := make([]int, len(g.aggs))
				for i, a := range g.aggs {
					if a.kind == "min" {
						acc[i] = 1 << 60
					} else if a.kind == "max" {
						acc[i] = -(1 << 60)
					}
				}
				accs = append(accs, acc)
				first := Row{}
				for _, k := range g.keys {
					first = append(first, r[k])
				}
				firsts = append(firsts, first)
			}
			acc := accs[gi]
			for i, a := range g.aggs {
				v := 1
				if a.kind != "count" {
					v = asInt(r[a.col])
				}
				switch a.kind {
				case "min":
					if v < acc[i] {
						acc[i] = v
					}
				case "max":
					if v > acc[i] {
						acc[i] = v
					}
				default:
					acc[i] += v
				}
			}
		}
		for gi := range accs {
			row := append(Row(nil), firsts[gi]...)
			for _, x := range accs[gi] {
				row = append(row, I(x))
			}
			g.out = append(g.out, row)
		}
		g.done = true
	}
	if g.at >= len(g.out) {
		return nil, false
	}
	g.at++
	return g.out[g.at-1], true
}

type Sort struct {
	child Op
	cols  []int
	desc  []bool
	out   []Row
	done  bool
	at    int
}

func (s *Sort) next() (Row, bool) {
	if !s.done {
		rows := []Row{}
		for {
			r, ok := s.child.next()
			if !ok {
				break
			}
			rows = append(rows, r)
		}
		order := make([]int, len(rows))
		for i := range order {
			order[i] = i
		}
		for c := len(s.cols) - 1; c >= 0; c-- {
			col := s.cols[c]
			sign := 1
			if s.desc[c] {
				sign = -1
			}
			sort.SliceStable(order, func(a, b int) bool {
				return sign*asInt(rows[order[a]][col]) < sign*asInt(rows[order[b]][col])
			})
		}
		for _, i := range order {
			s.out = append(s.out, rows[i])
		}
		s.done = true
	}
	if s.at >= len(s.out) {
		return nil, false
	}
	s.at++
	return s.out[s.at-1], true
}

type Limit struct {
	child Op
	left  int
}

func (l *Limit) next() (Row, bool) {
	if l.left == 0 {
		return nil, false
	}
	l.left--
	return l.child.next()
}

func pad(s string) string {
	for len([]rune(s)) < 12 {
		s = " " + s
	}
	return s
}

func table(title string, header []string, op Op) {
	fmt.Printf("== %s\n", title)
	var b strings.Builder
	for _, h := range header {
		b.WriteString(pad(h))
	}
	fmt.Println(b.String())
	n := 0
	for {
		r, ok := op.next()
		if !ok {
			break
		}
		var line strings.Builder
		for _, v := range r {
			line.WriteString(pad(asText(v)))
		}
		fmt.Println(line.String())
		n++
	}
	fmt.Printf("(%d rows)\n", n)
}

func main() {
	seed := 42
	regions := []string{"north", "south", "east", "west", "centre"}
	cats := []string{"tools", "books", "games", "food", "garden", "toys", "music"}
	customers := []Row{}
	for id := 0; id < 5000; id++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		customers = append(customers, Row{I(id), S(regions[(seed>>16)%5]), I(1 + (seed>>8)%3)})
	}
	products := []Row{}
	for id := 0; id < 800; id++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		products = append(products, Row{I(id), S(cats[(seed>>16)%7]), S(fmt.Sprintf("item%d", id))})
	}
	orders := []Row{}
	for id := 0; id < 300000; id++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		c := (seed >> 12) % 5000
		seed = (seed*1103515245 + 12345) % 2147483648
		p := ((seed >> 12) % 800 * (seed >> 20) % 800) % 800
		seed = (seed*1103515245 + 12345) % 2147483648
		orders = append(orders, Row{I(id), I(c), I(p), I(1 + (seed>>16)%9), I(99 + (seed>>4)%5000), I((seed >> 9) % 365)})
	}
	spend := func(r Row) int { return asInt(r[3]) * asInt(r[4]) }
	q1 := &Sort{child: &GroupBy{child: &Project{child: &HashJoin{build: &Scan{rows: customers},
		probe: &Filter{child: &Scan{rows: orders}, keep: func(r Row) bool { return asInt(r[5]) >= 100 }}, buildKey: 0, probeKey: 1},
		exprs: []func(Row) Value{func(r Row) Value { return r[7] }, func(r Row) Value { return I(spend(r)) }, func(r Row) Value { return r[3] }}},
		keys: []int{0}, aggs: []Agg{{"count", 0}, {"sum", 1}, {"max", 2}}}, cols: []int{2}, desc: []bool{true}}
	table("revenue by region, day 100 on", []string{"region", "orders", "revenue", "most"}, q1)
	q2 := &Sort{child: &GroupBy{child: &HashJoin{build: &Scan{rows: products},
		probe: &HashJoin{build: &Scan{rows: customers}, probe: &Scan{rows: orders}, buildKey: 0, probeKey: 1}, buildKey: 0, probeKey: 2},
		keys: []int{10, 8}, aggs: []Agg{{"count", 0}, {"sum", 3}, {"min", 4}, {"max", 4}}}, cols: []int{1, 2}, desc: []bool{false, true}}
	table("by tier and category", []string{"category", "tier", "orders", "units", "cheapest", "dearest"}, q2)
	q3 := &Limit{child: &Sort{child: &GroupBy{child: &Project{child: &Scan{rows: orders},
		exprs: []func(Row) Value{func(r Row) Value { return r[1] }, func(r Row) Value { return I(spend(r)) }}},
		keys: []int{0}, aggs: []Agg{{"sum", 1}, {"count", 0}}}, cols: []int{1, 0}, desc: []bool{true, false}}, left: 10}
	table("top customers", []string{"customer", "spend", "orders"}, q3)
	q4 := &Sort{child: &GroupBy{child: &Filter{child: &HashJoin{build: &Scan{rows: products}, probe: &Scan{rows: orders},
		buildKey: 0, probeKey: 2},
		keep: func(r Row) bool { return strings.HasSuffix(asText(r[8]), "7") && asInt(r[3]) > 4 }}, keys: []int{8},
		aggs: []Agg{{"count", 0}, {"sum", 3}}}, cols: []int{1, 0}, desc: []bool{true, false}}
	table("items ending in 7, more than 4 units", []string{"item", "orders", "units"}, &Limit{child: q4, left: 12})
}
