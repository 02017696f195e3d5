package main

import (
	"fmt"
	"sort"
	"strings"
)

type Value struct {
	isStr bool
	n     int
	s     string
}

func I(n int) Value    { return Value{n: n} }
func S(s string) Value { return Value{isStr: true, s: s} }

func (v Value) text() string {
	if v.isStr {
		return v.s
	}
	return fmt.Sprint(v.n)
}

func (v Value) num() int {
	if v.isStr {
		return 0
	}
	return v.n
}

func less(a, b Value) bool {
	if !a.isStr {
		if !b.isStr {
			return a.n < b.n
		}
		return true
	}
	if !b.isStr {
		return false
	}
	return a.s < b.s
}

type Table struct {
	cols []string
	rows [][]Value
}

func (t *Table) col(name string) int {
	for i, c := range t.cols {
		if c == name {
			return i
		}
	}
	return -1
}

type Expr struct {
	kind string // col, const, cmp, and
	name string
	v    Value
	op   string
	a, b *Expr
}

type Agg struct {
	kind string // count, sum, max
	col  string
}

type Plan struct {
	kind        string
	t           *Table
	p, l, r     *Plan
	e           *Expr
	lcol, rcol  string
	keys, names []string
	aggs        []Agg
	col         string
	desc        bool
	n           int
	cols        []string
}

func b2v(b bool) Value {
	if b {
		return I(1)
	}
	return I(0)
}

func eval(e *Expr, t *Table, row []Value) Value {
	switch e.kind {
	case "col":
		return row[t.col(e.name)]
	case "const":
		return e.v
	case "cmp":
		x := eval(e.a, t, row)
		y := eval(e.b, t, row)
		var r bool
		switch e.op {
		case "<":
			r = less(x, y)
		case ">":
			r = less(y, x)
		case "=":
			r = x.text() == y.text()
		default:
			r = !less(x, y)
		}
		return b2v(r)
	}
	return b2v(eval(e.a, t, row).num() != 0 && eval(e.b, t, row).num() != 0)
}

type key struct {
	n int
	s string
}

func sortKey(v Value, desc bool) key {
	if v.isStr {
		return key{0, v.s}
	}
	if desc {
		return key{-v.n, ""}
	}
	return key{v.n, ""}
}

func run(p *Plan) *Table {
	switch p.kind {
	case "scan":
		return p.t
	case "where":
		t := run(p.p)
		out := &Table{cols: t.cols}
		for _, r := range t.rows {
			if eval(p.e, t, r).num() != 0 {
				out.rows = append(out.rows, r)
			}
		}
		return out
	case "join":
		return join(run(p.l), run(p.r), p.lcol, p.rcol)
	case "group":
		return group(run(p.p), p.keys, p.aggs, p.names)
	case "order":
		t := run(p.p)
		c := t.col(p.col)
		rows := append([][]Value{}, t.rows...)
		sort.SliceStable(rows, func(i, j int) bool {
			a, b := sortKey(rows[i][c], p.desc), sortKey(rows[j][c], p.desc)
			if a.n != b.n {
				return a.n < b.n
			}
			return a.s < b.s
		})
		return &Table{cols: t.cols, rows: rows}
	case "limit":
		t := run(p.p)
		rows := t.rows
		if len(rows) > p.n {
			rows = rows[:p.n]
		}
		return &Table{cols: t.cols, rows: rows}
	}
	t := run(p.p)
	idx := []int{}
	for _, c := range p.cols {
		idx = append(idx, t.col(c))
	}
	out := &Table{cols: p.cols}
	for _, r := range t.rows {
		row := []Value{}
		for _, i := range idx {
			row = append(row, r[i])
		}
		out.rows = append(out.rows, row)
	}
	return out
}

func join(l, r *Table, lcol, rcol string) *Table {
	index := map[string][]int{}
	rc := r.col(rcol)
	for i, row := range r.rows {
		k := row[rc].text()
		index[k] = append(index[k], i)
	}
	lc := l.col(lcol)
	cols := append(append([]string{}, l.cols...), r.cols...)
	out := &Table{cols: cols}
	for _, row := range l.rows {
		if at, ok := index[row[lc].text()]; ok {
			for _, i := range at {
				o := append(append([]Value{}, row...), r.rows[i]...)
				out.rows = append(out.rows, o)
			}
		}
	}
	return out
}

func group(t *Table, keys []string, aggs []Agg, names []string) *Table {
	kidx := []int{}
	for _, k := range keys {
		kidx = append(kidx, t.col(k))
	}
	slots := map[string]int{}
	firsts := [][]Value{}
	acc := [][]int{}
	for _, row := range t.rows {
		parts := []string{}
		for _, i := range kidx {
			parts = append(parts, row[i].text())
		}
		k := strings.Join(parts, "\x1f")
		g, ok := slots[k]
		if !ok {
			g = len(firsts)
			slots[k] = g
			f := []Value{}
			for _, i := range kidx {
				f = append(f, row[i])
			}
			firsts = append(firsts, f)
			acc = append(acc, make([]int, len(aggs)))
		}
		for j, a := range aggs {
			switch a.kind {
			case "count":
				acc[g][j]++
			case "sum":
				acc[g][j] += row[t.col(a.col)].num()
			case "max":
				v := row[t.col(a.col)].num()
				if v > acc[g][j] {
					acc[g][j] = v
				}
			}
		}
	}
	cols := append(append([]string{}, keys...), names...)
	out := &Table{cols: cols}
	for g, first := range firsts {
		row := first
		for _, v := range acc[g] {
			row = append(row, I(v))
		}
		out.rows = append(out.rows, row)
	}
	return out
}

func show(title string, t *Table) {
	fmt.Printf("%s: %d rows\n", title, len(t.rows))
	fmt.Printf("  %s\n", strings.Join(t.cols, " | "))
	for _, r := range t.rows {
		parts := []string{}
		for _, v := range r {
			parts = append(parts, v.text())
		}
		fmt.Printf("  %s\n", strings.Join(parts, " | "))
	}
}

type Rng struct{ state int }

func (r *Rng) next(n int) int {
	r.state = (r.state*1103515245 + 12345) % 2147483648
	return (r.state / 16) % n
}

func scan(t *Table) *Plan { return &Plan{kind: "scan", t: t} }
func joinP(l, r *Plan, lc, rc string) *Plan {
	return &Plan{kind: "join", l: l, r: r, lcol: lc, rcol: rc}
}
func groupP(p *Plan, keys []string, aggs []Agg, names []string) *Plan {
	return &Plan{kind: "group", p: p, keys: keys, aggs: aggs, names: names}
}
func orderP(p *Plan, col string, desc bool) *Plan {
	return &Plan{kind: "order", p: p, col: col, desc: desc}
}
func limitP(p *Plan, n int) *Plan     { return &Plan{kind: "limit", p: p, n: n} }
func whereP(p *Plan, e *Expr) *Plan   { return &Plan{kind: "where", p: p, e: e} }
func cmp(op string, a, b *Expr) *Expr { return &Expr{kind: "cmp", op: op, a: a, b: b} }
func and(a, b *Expr) *Expr            { return &Expr{kind: "and", a: a, b: b} }
func colE(n string) *Expr             { return &Expr{kind: "col", name: n} }
func constE(v Value) *Expr            { return &Expr{kind: "const", v: v} }

func main() {
	rng := &Rng{2024}
	cities := []string{"Lisbon", "Oslo", "Quito", "Hanoi", "Perth", "Accra", "Lima"}
	firsts := []string{"Ana", "Bo", "Chen", "Dara", "Eli", "Femi", "Gus", "Hana", "Ivo", "Jun"}
	depts := &Table{cols: []string{"dept_id", "dept", "budget"}}
	for d := 0; d < 40; d++ {
		depts.rows = append(depts.rows, []Value{I(d), S(fmt.Sprintf("dept-%d", d)), I(100000 + rng.next(900000))})
	}
	emps := &Table{cols: []string{"emp_id", "name", "emp_dept", "salary", "city"}}
	for e := 0; e < 12000; e++ {
		name := fmt.Sprintf("%s-%d", firsts[rng.next(10)], e)
		d := rng.next(40)
		sal := 30000 + rng.next(90000)
		city := cities[rng.next(len(cities))]
		emps.rows = append(emps.rows, []Value{I(e), S(name), I(d), I(sal), S(city)})
	}
	sales := &Table{cols: []string{"sale_emp", "amount", "month"}}
	for i := 0; i < 150000; i++ {
		e := rng.next(12000)
		a := 1 + rng.next(5000)
		m := 1 + rng.next(12)
		sales.rows = append(sales.rows, []Value{I(e), I(a), I(m)})
	}

	byDept := limitP(orderP(groupP(joinP(joinP(scan(sales), scan(emps), "sale_emp", "emp_id"), scan(depts), "emp_dept", "dept_id"),
		[]string{"dept"}, []Agg{{"sum", "amount"}, {"count", ""}}, []string{"total", "sales"}), "total", true), 5)
	show("top departments by sales", run(byDept))

	rich := orderP(groupP(whereP(scan(emps), and(cmp(">", colE("salary"), constE(I(100000))), cmp("=", colE("city"), constE(S("Oslo"))))),
		[]string{"city"}, []Agg{{"count", ""}, {"max", "salary"}}, []string{"people", "top"}), "people", true)
	show("well paid in Oslo", run(rich))

	months := orderP(groupP(scan(sales), []string{"month"}, []Agg{{"count", ""}, {"sum", "amount"}, {"max", "amount"}}, []string{"n", "sum", "max"}), "month", false)
	show("sales by month", run(months))

	bigCity := limitP(orderP(groupP(whereP(joinP(joinP(scan(sales), scan(emps), "sale_emp", "emp_id"), scan(depts), "emp_dept", "dept_id"),
		and(cmp(">", colE("budget"), constE(I(500000))), cmp(">=", colE("amount"), constE(I(2500))))),
		[]string{"city", "month"}, []Agg{{"sum", "amount"}}, []string{"total"}), "total", true), 6)
	show("big sales in rich departments by city and month", run(&Plan{kind: "project", p: bigCity, cols: []string{"month", "city", "total"}}))
}
