package main

import (
	"bufio"
	"fmt"
	"math"
	"os"
	"sort"
	"strings"
)

const (
	Ints = iota
	Floats
	Texts
)

type Column struct {
	kind   int
	ints   []int
	floats []float64
	texts  []string
}

type Table struct {
	names   []string
	columns []*Column
}

type NoColumn struct{ name string }

func (e *NoColumn) Error() string { return e.name }

func (t *Table) col(name string) (*Column, error) {
	for i, n := range t.names {
		if n == name {
			return t.columns[i], nil
		}
	}
	return nil, &NoColumn{name}
}

func (c *Column) len() int {
	switch c.kind {
	case Ints:
		return len(c.ints)
	case Floats:
		return len(c.floats)
	}
	return len(c.texts)
}

func (c *Column) number(row int) float64 {
	switch c.kind {
	case Ints:
		return float64(c.ints[row])
	case Floats:
		return c.floats[row]
	}
	return 0
}

func (c *Column) text(row int) string {
	switch c.kind {
	case Ints:
		return fmt.Sprint(c.ints[row])
	case Floats:
		return fmt.Sprintf("%.2f", c.floats[row])
	}
	return c.texts[row]
}

const (
	Count = iota
	Sum
	Min
	Max
	Mean
	Distinct
)

var aggNames = []string{"count", "sum", "min", "max", "mean", "distinct"}

func fold(a int, col *Column, rows []int) float64 {
	switch a {
	case Count:
		return float64(len(rows))
	case Distinct:
		seen := map[string]bool{}
		for _, r := range rows {
			seen[col.text(r)] = true
		}
		return float64(len(seen))
	case Mean:
		return fold(Sum, col, rows) / float64(len(rows))
	}
	acc := 0.0
	if a != Sum {
		acc = col.number(rows[0])
	}
	for _, r := range rows {
		x := col.number(r)
		switch a {
		case Min:
			acc = math.Min(acc, x)
		case Max:
			acc = math.Max(acc, x)
		default:
			acc += x
		}
	}
	return acc
}

func show(a int, x float64) string {
	if a == Count || a == Distinct {
		return fmt.Sprint(int(x))
	}
	return fmt.Sprintf("%.2f", x)
}

type Spec struct {
	column string
	agg    int
}

func groupBy(t *Table, keys []string, rows []int) (map[string][]int, []string, error) {
	cols := []*Column{}
	for _, k := range keys {
		c, err := t.col(k)
		if err != nil {
			return nil, nil, err
		}
		cols = append(cols, c)
	}
	groups := map[string][]int{}
	order := []string{}
	parts := make([]string, len(cols))
	for _, r := range rows {
		for i, c := range cols {
			parts[i] = c.text(r)
		}
		key := strings.Join(parts, " / ")
		if _, ok := groups[key]; !ok {
			order = append(order, key)
		}
		groups[key] = append(groups[key], r)
	}
	return groups, order, nil
}

func render(header []string, body [][]string) string {
	widths := make([]int, len(header))
	for i, h := range header {
		widths[i] = len([]rune(h))
	}
	for _, row := range body {
		for i, cell := range row {
			if n := len([]rune(cell)); n > widths[i] {
				widths[i] = n
			}
		}
	}
	line := func(cells []string) string {
		out := make([]string, len(cells))
		for i, c := range cells {
			pad := strings.Repeat(" ", widths[i]-len([]rune(c)))
			if i == 0 {
				out[i] = c + pad
			} else {
				out[i] = pad + c
			}
		}
		return strings.Join(out, " | ")
	}
	rules := make([]string, len(widths))
	for i, w := range widths {
		rules[i] = strings.Repeat("-", w)
	}
	lines := []string{line(header), strings.Join(rules, "-+-")}
	for _, r := range body {
		lines = append(lines, line(r))
	}
	return strings.Join(lines, "\n")
}

func report(w *bufio.Writer, t *Table, title string, keys []string, rows []int, specs []Spec, top int) error {
	groups, order, err := groupBy(t, keys, rows)
	if err != nil {
		return err
	}
	sort.Strings(order)
	body := [][]string{}
	for _, k := range order {
		rs := groups[k]
		cells := []string{k}
		for _, s := range specs {
			c, err := t.col(s.column)
			if err != nil {
				return err
			}
			cells = append(cells, show(s.agg, fold(s.agg, c, rs)))
		}
		body = append(body, cells)
	}
	header := []string{strings.Join(keys, " / ")}
	for _, s := range specs {
		header = append(header, fmt.Sprintf("%s(%s)", aggNames[s.agg], s.column))
	}
	fmt.Fprintf(w, "%s: %d groups of %d rows\n", title, len(groups), len(rows))
	shown := body
	if len(body) > top {
		shown = body[:top]
	}
	fmt.Fprintln(w, render(header, shown))
	if len(body) > top {
		fmt.Fprintf(w, "... %d more\n", len(body)-top)
	}
	return nil
}

type Rng struct{ state uint64 }

func (r *Rng) below(n int) int {
	r.state = r.state*6364136223846793005 + 1442695040888963407
	return int((r.state>>33)&0x7fffffff) % n
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	regions := []string{"north", "south", "east", "west", "central"}
	products := []string{"anvil", "bolt", "crate", "drill", "easel", "fan", "gear", "hinge"}
	channels := []string{"web", "shop", "phone"}
	r := &Rng{7}
	n := 300000
	var region, product, channel []string
	var qty, customer []int
	var price, amount []float64
	for i := 0; i < n; i++ {
		region = append(region, regions[r.below(len(regions))])
		p := r.below(len(products))
		product = append(product, products[p])
		channel = append(channel, channels[r.below(len(channels))])
		qty = append(qty, 1+r.below(20))
		price = append(price, float64(200+p*150+r.below(400))/4.0)
		customer = append(customer, r.below(3000))
	}
	for i := 0; i < n; i++ {
		amount = append(amount, float64(qty[i])*price[i])
	}
	t := &Table{[]string{"region", "product", "channel", "qty", "price", "customer", "amount"},
		[]*Column{{kind: Texts, texts: region}, {kind: Texts, texts: product}, {kind: Texts, texts: channel}, {kind: Ints, ints: qty},
			{kind: Floats, floats: price}, {kind: Ints, ints: customer}, {kind: Floats, floats: amount}}}
	fmt.Fprintf(w, "%d columns, %d rows\n", len(t.names), t.columns[0].len())
	all := make([]int, n)
	for i := range all {
		all[i] = i
	}
	where := func(f func(i int) bool) []int {
		out := []int{}
		for _, i := range all {
			if f(i) {
				out = append(out, i)
			}
		}
		return out
	}
	report(w, t, "by region", []string{"region"}, all, []Spec{{"qty", Count}, {"qty", Sum}, {"amount", Sum}, {"price", Mean}, {"customer", Distinct}}, 10)
	report(w, t, "big orders by region and channel", []string{"region", "channel"}, where(func(i int) bool { return qty[i] >= 15 }),
		[]Spec{{"amount", Min}, {"amount", Max}, {"amount", Mean}}, 8)
	report(w, t, "web by product", []string{"product"}, where(func(i int) bool { return channel[i] == "web" }),
		[]Spec{{"qty", Sum}, {"price", Min}, {"price", Max}, {"customer", Distinct}}, 10)
	report(w, t, "by customer", []string{"customer"}, all, []Spec{{"amount", Sum}, {"product", Distinct}}, 5)
	if err := report(w, t, "oops", []string{"colour"}, all, nil, 5); err != nil {
		fmt.Fprintf(w, "no column %s\n", err)
	}
}
