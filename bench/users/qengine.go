package main

import (
	"bufio"
	"fmt"
	"os"
	"sort"
	"strconv"
	"strings"
)

const (
	KI = iota
	KS
	KNil
)

type Value struct {
	k int
	n int
	s string
}

func I(n int) Value    { return Value{k: KI, n: n} }
func S(s string) Value { return Value{k: KS, s: s} }

var Nil = Value{k: KNil}

func (v Value) text() string {
	switch v.k {
	case KI:
		return strconv.Itoa(v.n)
	case KS:
		return v.s
	}
	return "null"
}

func (v Value) int() int {
	if v.k == KI {
		return v.n
	}
	return 0
}

func order(a, b Value) int {
	switch {
	case a.k == KI && b.k == KI:
		if a.n < b.n {
			return -1
		} else if a.n > b.n {
			return 1
		}
		return 0
	case a.k == KS && b.k == KS:
		if a.s < b.s {
			return -1
		} else if a.s > b.s {
			return 1
		}
		return 0
	case a.k == KNil && b.k == KNil:
		return 0
	case a.k == KNil:
		return -1
	case b.k == KNil:
		return 1
	case a.k == KI:
		return -1
	}
	return 1
}

type Table struct {
	name string
	cols []string
	rows [][]Value
}

// Expressions, bound or not: op is col, lit, gt, eq, and, mul.
type Expr struct {
	op   string
	name string
	at   int
	v    Value
	a, b *Expr
}

func col(n string) *Expr      { return &Expr{op: "col", name: n} }
func lit(v Value) *Expr       { return &Expr{op: "lit", v: v} }
func num(n int) *Expr         { return lit(I(n)) }
func bin(op string, a, b *Expr) *Expr { return &Expr{op: op, a: a, b: b} }

type Agg struct {
	kind string
	e    *Expr
}

type Key struct {
	e    *Expr
	desc bool
}

type Named struct {
	name string
	e    *Expr
}

type NamedAgg struct {
	name string
	a    Agg
}

type Plan struct {
	op          string
	table       string
	input       *Plan
	left, right *Plan
	lkey, rkey  string
	pred        *Expr
	keys        []string
	aggs        []NamedAgg
	order       []Key
	n           int
	cols        []Named
}

type PlanError struct{ step, text string }

func bind(e *Expr, cols []string, step string) (*Expr, *PlanError) {
	switch e.op {
	case "col":
		for i, c := range cols {
			if c == e.name {
				return &Expr{op: "at", at: i}, nil
			}
		}
		return nil, &PlanError{step, fmt.Sprintf("no column `%s` among %s", e.name, strings.Join(cols, ", "))}
	case "lit":
		return e, nil
	}
	a, err := bind(e.a, cols, step)
	if err != nil {
		return nil, err
	}
	b, err := bind(e.b, cols, step)
	if err != nil {
		return nil, err
	}
	return &Expr{op: e.op, a: a, b: b}, nil
}

func truth(b bool) Value {
	if b {
		return I(1)
	}
	return I(0)
}

func eval(e *Expr, row []Value) Value {
	switch e.op {
	case "at":
		return row[e.at]
	case "lit":
		return e.v
	case "gt":
		return truth(order(eval(e.a, row), eval(e.b, row)) > 0)
	case "eq":
		return truth(order(eval(e.a, row), eval(e.b, row)) == 0)
	case "and":
		return truth(eval(e.a, row).int() != 0 && eval(e.b, row).int() != 0)
	}
	return I(eval(e.a, row).int() * eval(e.b, row).int())
}

type Result struct {
	cols []string
	rows [][]Value
}

type Acc struct {
	count, sum int
	min, max   Value
}

func (a *Acc) add(v Value) {
	a.count++
	a.sum += v.int()
	if a.min.k == KNil || order(v, a.min) < 0 {
		a.min = v
	}
	if a.max.k == KNil || order(v, a.max) > 0 {
		a.max = v
	}
}

func (a *Acc) value(g Agg) Value {
	switch g.kind {
	case "count":
		return I(a.count)
	case "sum":
		return I(a.sum)
	case "avg":
		if a.count == 0 {
			return Nil
		}
		return I(a.sum / a.count)
	case "min":
		return a.min
	}
	return a.max
}

func aggExpr(a Agg) *Expr {
	if a.kind == "count" {
		return num(1)
	}
	return a.e
}

func column(cols []string, name, step string) (int, *PlanError) {
	for i, c := range cols {
		if c == name {
			return i, nil
		}
	}
	return 0, &PlanError{step, fmt.Sprintf("no column `%s` among %s", name, strings.Join(cols, ", "))}
}

func concat(a, b []Value) []Value {
	out := make([]Value, 0, len(a)+len(b))
	out = append(out, a...)
	return append(out, b...)
}

type group struct {
	keys []Value
	accs []Acc
}

func run(p *Plan, db map[string]*Table) (*Result, *PlanError) {
	switch p.op {
	case "scan":
		t, ok := db[p.table]
		if !ok {
			return nil, &PlanError{"scan", fmt.Sprintf("no table `%s`", p.table)}
		}
		cols := []string{}
		for _, c := range t.cols {
			cols = append(cols, t.name+"."+c)
		}
		return &Result{cols, t.rows}, nil
	case "filter":
		r, err := run(p.input, db)
		if err != nil {
			return nil, err
		}
		b, err := bind(p.pred, r.cols, "filter")
		if err != nil {
			return nil, err
		}
		rows := [][]Value{}
		for _, row := range r.rows {
			if eval(b, row).int() != 0 {
				rows = append(rows, row)
			}
		}
		return &Result{r.cols, rows}, nil
	case "join":
		l, err := run(p.left, db)
		if err != nil {
			return nil, err
		}
		rr, err := run(p.right, db)
		if err != nil {
			return nil, err
		}
		li, err := column(l.cols, p.lkey, "join")
		if err != nil {
			return nil, err
		}
		ri, err := column(rr.cols, p.rkey, "join")
		if err != nil {
			return nil, err
		}
		buildLeft := len(l.rows) < len(rr.rows)
		build, probe, bi, pi := rr.rows, l.rows, ri, li
		if buildLeft {
			build, probe, bi, pi = l.rows, rr.rows, li, ri
		}
		index := map[string][]int{}
		for i, row := range build {
			k := row[bi].text()
			index[k] = append(index[k], i)
		}
		rows := [][]Value{}
		for _, row := range probe {
			for _, j := range index[row[pi].text()] {
				other := build[j]
				if buildLeft {
					rows = append(rows, concat(other, row))
				} else {
					rows = append(rows, concat(row, other))
				}
			}
		}
		return &Result{append(append([]string{}, l.cols...), rr.cols...), rows}, nil
	case "group":
		r, err := run(p.input, db)
		if err != nil {
			return nil, err
		}
		at := []int{}
		for _, k := range p.keys {
			i, err := column(r.cols, k, "group by")
			if err != nil {
				return nil, err
			}
			at = append(at, i)
		}
		exprs := []*Expr{}
		for _, a := range p.aggs {
			b, err := bind(aggExpr(a.a), r.cols, "aggregate")
			if err != nil {
				return nil, err
			}
			exprs = append(exprs, b)
		}
		groups := map[string]*group{}
		order := []string{}
		for _, row := range r.rows {
			parts := make([]string, len(at))
			for j, i := range at {
				parts[j] = row[i].text()
			}
			k := strings.Join(parts, "\x01")
			g, ok := groups[k]
			if !ok {
				g = &group{}
				for _, i := range at {
					g.keys = append(g.keys, row[i])
				}
				g.accs = make([]Acc, len(p.aggs))
				for i := range g.accs {
					g.accs[i] = Acc{min: Nil, max: Nil}
				}
				groups[k] = g
				order = append(order, k)
			}
			for i, e := range exprs {
				g.accs[i].add(eval(e, row))
			}
		}
		rows := [][]Value{}
		for _, k := range order {
			g := groups[k]
			row := append([]Value{}, g.keys...)
			for i, a := range p.aggs {
				row = append(row, g.accs[i].value(a.a))
			}
			rows = append(rows, row)
		}
		cols := append([]string{}, p.keys...)
		for _, a := range p.aggs {
			cols = append(cols, a.name)
		}
		return &Result{cols, rows}, nil
	case "order":
		r, err := run(p.input, db)
		if err != nil {
			return nil, err
		}
		bound := []*Expr{}
		for _, k := range p.order {
			b, err := bind(k.e, r.cols, "order by")
			if err != nil {
				return nil, err
			}
			bound = append(bound, b)
		}
		type keyed struct {
			vals []Value
			row  []Value
		}
		ks := make([]keyed, len(r.rows))
		for i, row := range r.rows {
			vals := make([]Value, len(bound))
			for j, b := range bound {
				vals[j] = eval(b, row)
			}
			ks[i] = keyed{vals, row}
		}
		sort.SliceStable(ks, func(a, b int) bool {
			for j := range bound {
				c := order(ks[a].vals[j], ks[b].vals[j])
				if c != 0 {
					if p.order[j].desc {
						return c > 0
					}
					return c < 0
				}
			}
			return false
		})
		rows := make([][]Value, len(ks))
		for i, k := range ks {
			rows[i] = k.row
		}
		return &Result{r.cols, rows}, nil
	case "limit":
		r, err := run(p.input, db)
		if err != nil {
			return nil, err
		}
		rows := r.rows
		if len(rows) > p.n {
			rows = rows[:p.n]
		}
		return &Result{r.cols, rows}, nil
	}
	r, err := run(p.input, db)
	if err != nil {
		return nil, err
	}
	bound := []*Expr{}
	for _, c := range p.cols {
		b, err := bind(c.e, r.cols, "project")
		if err != nil {
			return nil, err
		}
		bound = append(bound, b)
	}
	cols := []string{}
	for _, c := range p.cols {
		cols = append(cols, c.name)
	}
	rows := [][]Value{}
	for _, row := range r.rows {
		out := make([]Value, len(bound))
		for i, b := range bound {
			out[i] = eval(b, row)
		}
		rows = append(rows, out)
	}
	return &Result{cols, rows}, nil
}

type Rng struct{ state int64 }

func (r *Rng) below(n int) int {
	r.state = r.state*6364136223846793005 + 1442695040888963407
	return int(((r.state >> 33) & 0x7fffffff) % int64(n))
}

func scan(t string) *Plan { return &Plan{op: "scan", table: t} }
func join(l, r *Plan, lk, rk string) *Plan {
	return &Plan{op: "join", left: l, right: r, lkey: lk, rkey: rk}
}

func main() {
	out := bufio.NewWriter(os.Stdout)
	defer out.Flush()
	r := &Rng{state: 42}
	regions := []string{"north", "south", "east", "west", "central"}
	categories := []string{"tools", "garden", "books", "toys", "food", "music", "sport"}
	db := map[string]*Table{}
	c := &Table{name: "c", cols: []string{"id", "name", "region"}}
	for i := 0; i < 4000; i++ {
		c.rows = append(c.rows, []Value{I(i), S(fmt.Sprintf("cust%d", i)), S(regions[r.below(len(regions))])})
	}
	db["customers"] = c
	p := &Table{name: "p", cols: []string{"id", "category", "price"}}
	for i := 0; i < 600; i++ {
		cat := categories[r.below(len(categories))]
		p.rows = append(p.rows, []Value{I(i), S(cat), I(100 + r.below(9900))})
	}
	db["products"] = p
	o := &Table{name: "o", cols: []string{"id", "customer", "product", "qty"}}
	for i := 0; i < 150000; i++ {
		cu := r.below(4000)
		pr := r.below(650)
		q := 1 + r.below(12)
		o.rows = append(o.rows, []Value{I(i), I(cu), I(pr), I(q)})
	}
	db["orders"] = o

	joined := join(join(scan("orders"), scan("customers"), "o.customer", "c.id"), scan("products"), "o.product", "p.id")
	revenue := &Plan{op: "limit", n: 8, input: &Plan{op: "order", order: []Key{{col("revenue"), true}, {col("c.region"), false}},
		input: &Plan{op: "group", input: joined, keys: []string{"c.region", "p.category"}, aggs: []NamedAgg{
			{"orders", Agg{"count", nil}}, {"revenue", Agg{"sum", bin("mul", col("o.qty"), col("p.price"))}},
			{"avg_qty", Agg{"avg", col("o.qty")}}, {"max_price", Agg{"max", col("p.price")}}}}}}
	big := &Plan{op: "filter", input: join(scan("orders"), scan("customers"), "o.customer", "c.id"),
		pred: bin("and", bin("gt", col("o.qty"), num(9)), bin("eq", col("c.region"), lit(S("east"))))}
	top := &Plan{op: "limit", n: 6, input: &Plan{op: "order", order: []Key{{col("big_orders"), true}, {col("units"), true}, {col("c.name"), false}},
		input: &Plan{op: "group", input: big, keys: []string{"c.name"}, aggs: []NamedAgg{
			{"big_orders", Agg{"count", nil}}, {"units", Agg{"sum", col("o.qty")}}, {"first", Agg{"min", col("o.id")}}}}}}
	cheap := &Plan{op: "limit", n: 5, input: &Plan{op: "order", order: []Key{{col("price"), false}, {col("id"), false}},
		input: &Plan{op: "project", input: &Plan{op: "filter", input: scan("products"), pred: bin("gt", num(150), col("p.price"))},
			cols: []Named{{"id", col("p.id")}, {"category", col("p.category")}, {"price", col("p.price")}, {"ten", bin("mul", col("p.price"), num(10))}}}}}
	lost := &Plan{op: "group", input: join(scan("orders"), scan("products"), "o.product", "p.id"), keys: []string{},
		aggs: []NamedAgg{{"matched", Agg{"count", nil}}, {"units", Agg{"sum", col("o.qty")}}}}
	bad := &Plan{op: "order", input: scan("orders"), order: []Key{{col("o.price"), false}}}
	missing := scan("invoices")
	queries := []struct {
		name string
		p    *Plan
	}{{"revenue by region and category", revenue}, {"east's big buyers", top}, {"cheapest products", cheap},
		{"orders with a product", lost}, {"a wrong column", bad}, {"a wrong table", missing}}
	for _, q := range queries {
		fmt.Fprintf(out, "-- %s\n", q.name)
		res, err := run(q.p, db)
		if err != nil {
			fmt.Fprintf(out, "error in %s: %s\n", err.step, err.text)
			continue
		}
		fmt.Fprintln(out, strings.Join(res.cols, " | "))
		for _, row := range res.rows {
			parts := make([]string, len(row))
			for i, v := range row {
				parts[i] = v.text()
			}
			fmt.Fprintln(out, strings.Join(parts, " | "))
		}
	}
}
