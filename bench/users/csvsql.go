package main

import (
	"bufio"
	"encoding/csv"
	"fmt"
	"os"
	"sort"
	"strconv"
	"strings"
)

type QueryError struct {
	col int
	why string
}

const (
	TWord = iota
	TNum
	TText
	TSym
	TEnd
)

type Token struct {
	kind int
	s    string
	n    int
	col  int
}

func isAlpha(c rune) bool { return c >= 'a' && c <= 'z' || c >= 'A' && c <= 'Z' }
func isDigit(c rune) bool { return c >= '0' && c <= '9' }

func tokenize(q string) ([]Token, *QueryError) {
	cs := []rune(q)
	var out []Token
	i := 0
	for i < len(cs) {
		c := cs[i]
		start := i
		if c == ' ' {
			i++
		} else if isAlpha(c) || c == '_' {
			for i < len(cs) && (isAlpha(cs[i]) || isDigit(cs[i]) || cs[i] == '_') {
				i++
			}
			out = append(out, Token{kind: TWord, s: string(cs[start:i]), col: start + 1})
		} else if isDigit(c) {
			n := 0
			for i < len(cs) && isDigit(cs[i]) {
				n = n*10 + int(cs[i]-'0')
				i++
			}
			out = append(out, Token{kind: TNum, n: n, col: start + 1})
		} else if c == '\'' {
			i++
			for i < len(cs) && cs[i] != '\'' {
				i++
			}
			if i >= len(cs) {
				return nil, &QueryError{start + 1, "text not closed"}
			}
			out = append(out, Token{kind: TText, s: string(cs[start+1 : i]), col: start + 1})
			i++
		} else if strings.ContainsRune("<>!=", c) && i+1 < len(cs) && cs[i+1] == '=' {
			out = append(out, Token{kind: TSym, s: string(cs[i : i+2]), col: start + 1})
			i += 2
		} else if strings.ContainsRune("(),*=<>", c) {
			out = append(out, Token{kind: TSym, s: string(c), col: start + 1})
			i++
		} else {
			return nil, &QueryError{start + 1, "unexpected " + string(c)}
		}
	}
	out = append(out, Token{kind: TEnd, col: len(cs) + 1})
	return out, nil
}

const (
	VInt = iota
	VText
	VReal
)

type Value struct {
	kind int
	n    int
	s    string
	x    float64
}

func (v Value) show() string {
	switch v.kind {
	case VInt:
		return strconv.Itoa(v.n)
	case VText:
		return v.s
	}
	return fmt.Sprintf("%.2f", v.x)
}

type Operand struct {
	col int // -1 for a literal
	lit Value
}

const (
	CCmp = iota
	CAnd
	COr
	CNot
)

type Cond struct {
	kind int
	op   string
	a, b Operand
	l, r *Cond
}

const (
	Count = iota
	Sum
	Min
	Max
	Avg
	None
)

type Item struct {
	agg  int
	col  int
	name string
}

type Query struct {
	items []Item
	cond  *Cond
	group []int
	order int
	desc  bool
	limit int
}

type Parser struct {
	toks    []Token
	at      int
	cols    map[string]int
	numeric map[int]bool
}

func (p *Parser) peek() Token { return p.toks[p.at] }
func (p *Parser) fail(why string) *QueryError {
	return &QueryError{p.toks[p.at].col, why}
}
func (p *Parser) isWord(w string) bool {
	t := p.peek()
	return t.kind == TWord && strings.ToUpper(t.s) == w
}
func (p *Parser) isSym(s string) bool {
	t := p.peek()
	return t.kind == TSym && t.s == s
}
func (p *Parser) expectWord(w string) *QueryError {
	if !p.isWord(w) {
		return p.fail("expected " + w)
	}
	p.at++
	return nil
}
func (p *Parser) expectSym(s string) *QueryError {
	if !p.isSym(s) {
		return p.fail("expected " + s)
	}
	p.at++
	return nil
}
func (p *Parser) column() (int, *QueryError) {
	t := p.peek()
	if t.kind == TWord {
		i, ok := p.cols[t.s]
		if !ok {
			return 0, p.fail("unknown column " + t.s)
		}
		p.at++
		return i, nil
	}
	return 0, p.fail("expected a column")
}

func aggOf(w string) int {
	switch strings.ToUpper(w) {
	case "COUNT":
		return Count
	case "SUM":
		return Sum
	case "MIN":
		return Min
	case "MAX":
		return Max
	case "AVG":
		return Avg
	}
	return None
}

func (p *Parser) item() (Item, *QueryError) {
	t := p.peek()
	if t.kind != TWord {
		return Item{}, p.fail("expected a column or an aggregate")
	}
	if a := aggOf(t.s); a != None {
		p.at++
		if e := p.expectSym("("); e != nil {
			return Item{}, e
		}
		col := -1
		if p.isSym("*") {
			if a != Count {
				return Item{}, p.fail("only COUNT takes *")
			}
			p.at++
		} else {
			c, e := p.column()
			if e != nil {
				return Item{}, e
			}
			col = c
			if a != Count && a != Min && a != Max && !p.numeric[col] {
				return Item{}, p.fail(strings.ToUpper(t.s) + " needs a number column")
			}
		}
		if e := p.expectSym(")"); e != nil {
			return Item{}, e
		}
		return Item{a, col, strings.ToUpper(t.s)}, nil
	}
	c, e := p.column()
	if e != nil {
		return Item{}, e
	}
	return Item{None, c, t.s}, nil
}

func (p *Parser) operand() (Operand, *QueryError) {
	t := p.peek()
	switch t.kind {
	case TNum:
		p.at++
		return Operand{col: -1, lit: Value{kind: VInt, n: t.n}}, nil
	case TText:
		p.at++
		return Operand{col: -1, lit: Value{kind: VText, s: t.s}}, nil
	}
	c, e := p.column()
	return Operand{col: c}, e
}

func (p *Parser) isNum(o Operand) bool {
	if o.col >= 0 {
		return p.numeric[o.col]
	}
	return o.lit.kind == VInt
}

func (p *Parser) compare() (*Cond, *QueryError) {
	a, e := p.operand()
	if e != nil {
		return nil, e
	}
	op := ""
	if t := p.peek(); t.kind == TSym {
		op = t.s
	}
	switch op {
	case "=", "!=", "<", "<=", ">", ">=":
	default:
		return nil, p.fail("expected a comparison")
	}
	p.at++
	at := p.peek().col
	b, e := p.operand()
	if e != nil {
		return nil, e
	}
	if p.isNum(a) != p.isNum(b) {
		return nil, &QueryError{at, "compares a number with text"}
	}
	return &Cond{kind: CCmp, op: op, a: a, b: b}, nil
}

func (p *Parser) unary() (*Cond, *QueryError) {
	if p.isWord("NOT") {
		p.at++
		c, e := p.unary()
		if e != nil {
			return nil, e
		}
		return &Cond{kind: CNot, l: c}, nil
	}
	if p.isSym("(") {
		p.at++
		c, e := p.disjunction()
		if e != nil {
			return nil, e
		}
		if e := p.expectSym(")"); e != nil {
			return nil, e
		}
		return c, nil
	}
	return p.compare()
}

func (p *Parser) conjunction() (*Cond, *QueryError) {
	c, e := p.unary()
	if e != nil {
		return nil, e
	}
	for p.isWord("AND") {
		p.at++
		r, e := p.unary()
		if e != nil {
			return nil, e
		}
		c = &Cond{kind: CAnd, l: c, r: r}
	}
	return c, nil
}

func (p *Parser) disjunction() (*Cond, *QueryError) {
	c, e := p.conjunction()
	if e != nil {
		return nil, e
	}
	for p.isWord("OR") {
		p.at++
		r, e := p.conjunction()
		if e != nil {
			return nil, e
		}
		c = &Cond{kind: COr, l: c, r: r}
	}
	return c, nil
}

func (p *Parser) number() (int, *QueryError) {
	t := p.peek()
	if t.kind == TNum {
		p.at++
		return t.n, nil
	}
	return 0, p.fail("expected a number")
}

func (p *Parser) query() (*Query, *QueryError) {
	if e := p.expectWord("SELECT"); e != nil {
		return nil, e
	}
	it, e := p.item()
	if e != nil {
		return nil, e
	}
	items := []Item{it}
	for p.isSym(",") {
		p.at++
		it, e := p.item()
		if e != nil {
			return nil, e
		}
		items = append(items, it)
	}
	if e := p.expectWord("FROM"); e != nil {
		return nil, e
	}
	if p.peek().kind != TWord {
		return nil, p.fail("expected a table")
	}
	p.at++
	var cond *Cond
	if p.isWord("WHERE") {
		p.at++
		c, e := p.disjunction()
		if e != nil {
			return nil, e
		}
		cond = c
	}
	var group []int
	if p.isWord("GROUP") {
		p.at++
		if e := p.expectWord("BY"); e != nil {
			return nil, e
		}
		c, e := p.column()
		if e != nil {
			return nil, e
		}
		group = append(group, c)
		for p.isSym(",") {
			p.at++
			c, e := p.column()
			if e != nil {
				return nil, e
			}
			group = append(group, c)
		}
	}
	for _, it := range items {
		if it.agg == None {
			found := false
			for _, g := range group {
				if g == it.col {
					found = true
				}
			}
			if !found {
				return nil, &QueryError{1, it.name + " is neither grouped nor aggregated"}
			}
		}
	}
	order, desc := 0, false
	if p.isWord("ORDER") {
		p.at++
		if e := p.expectWord("BY"); e != nil {
			return nil, e
		}
		at := p.peek().col
		n, e := p.number()
		if e != nil {
			return nil, e
		}
		order = n
		if order < 1 || order > len(items) {
			return nil, &QueryError{at, fmt.Sprintf("no item %d to order by", order)}
		}
		if p.isWord("DESC") {
			desc = true
			p.at++
		} else if p.isWord("ASC") {
			p.at++
		}
	}
	limit := -1
	if p.isWord("LIMIT") {
		p.at++
		n, e := p.number()
		if e != nil {
			return nil, e
		}
		limit = n
	}
	if p.peek().kind != TEnd {
		return nil, p.fail("unexpected token after the query")
	}
	return &Query{items, cond, group, order, desc, limit}, nil
}

type Table struct {
	numeric map[int]bool
	text    [][]string
	nums    [][]int
}

func valueOf(t *Table, row int, o Operand) Value {
	if o.col < 0 {
		return o.lit
	}
	if t.numeric[o.col] {
		return Value{kind: VInt, n: t.nums[row][o.col]}
	}
	return Value{kind: VText, s: t.text[row][o.col]}
}

func holds(op string, c int) bool {
	switch op {
	case "=":
		return c == 0
	case "!=":
		return c != 0
	case "<":
		return c < 0
	case "<=":
		return c <= 0
	case ">":
		return c > 0
	}
	return c >= 0
}

func test(t *Table, row int, c *Cond) bool {
	switch c.kind {
	case CAnd:
		return test(t, row, c.l) && test(t, row, c.r)
	case COr:
		return test(t, row, c.l) || test(t, row, c.r)
	case CNot:
		return !test(t, row, c.l)
	}
	va, vb := valueOf(t, row, c.a), valueOf(t, row, c.b)
	d := 0
	if va.kind == VInt && vb.kind == VInt {
		if va.n < vb.n {
			d = -1
		} else if va.n > vb.n {
			d = 1
		}
	} else if va.kind == VText && vb.kind == VText {
		if va.s < vb.s {
			d = -1
		} else if va.s > vb.s {
			d = 1
		}
	}
	return holds(c.op, d)
}

type Acc struct {
	keys  []string
	count int
	sums  []int
	mins  []Value
	maxs  []Value
}

func less(a, b Value) bool {
	if a.kind == VInt && b.kind == VInt {
		return a.n < b.n
	}
	if a.kind == VText && b.kind == VText {
		return a.s < b.s
	}
	return false
}

func run(t *Table, q *Query) [][]Value {
	groups := map[string]*Acc{}
	for row := range t.text {
		if q.cond != nil && !test(t, row, q.cond) {
			continue
		}
		keys := make([]string, len(q.group))
		for j, g := range q.group {
			keys[j] = t.text[row][g]
		}
		key := strings.Join(keys, "\x01")
		acc, ok := groups[key]
		if !ok {
			acc = &Acc{keys: keys, sums: make([]int, len(q.items)), mins: make([]Value, len(q.items)), maxs: make([]Value, len(q.items))}
			groups[key] = acc
		}
		for i, it := range q.items {
			if it.col < 0 {
				continue
			}
			v := valueOf(t, row, Operand{col: it.col})
			if acc.count == 0 || less(v, acc.mins[i]) {
				acc.mins[i] = v
			}
			if acc.count == 0 || less(acc.maxs[i], v) {
				acc.maxs[i] = v
			}
			if t.numeric[it.col] {
				acc.sums[i] += t.nums[row][it.col]
			}
		}
		acc.count++
	}
	var names []string
	for k := range groups {
		names = append(names, k)
	}
	sort.Strings(names)
	var out [][]Value
	for _, key := range names {
		acc := groups[key]
		var line []Value
		for i, it := range q.items {
			switch it.agg {
			case Count:
				line = append(line, Value{kind: VInt, n: acc.count})
			case Sum:
				line = append(line, Value{kind: VInt, n: acc.sums[i]})
			case Min:
				line = append(line, acc.mins[i])
			case Max:
				line = append(line, acc.maxs[i])
			case Avg:
				line = append(line, Value{kind: VReal, x: float64(acc.sums[i]) / float64(acc.count)})
			default:
				idx := 0
				for j, g := range q.group {
					if g == it.col {
						idx = j
						break
					}
				}
				line = append(line, Value{kind: VText, s: acc.keys[idx]})
			}
		}
		out = append(out, line)
	}
	if q.order > 0 {
		k := q.order - 1
		sign := 1.0
		if q.desc {
			sign = -1.0
		}
		key := func(v Value) (float64, string) {
			switch v.kind {
			case VInt:
				return sign * float64(v.n), ""
			case VReal:
				return sign * v.x, ""
			}
			return 0, v.s
		}
		sort.SliceStable(out, func(a, b int) bool {
			fa, sa := key(out[a][k])
			fb, sb := key(out[b][k])
			if fa != fb {
				return fa < fb
			}
			return sa < sb
		})
	}
	if q.limit >= 0 && len(out) > q.limit {
		out = out[:q.limit]
	}
	return out
}

var seed = 11

func next() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

func quote(f string) string {
	if strings.ContainsAny(f, ",\"\r\n") {
		return "\"" + strings.ReplaceAll(f, "\"", "\"\"") + "\""
	}
	return f
}

func formatRow(fs []string) string {
	q := make([]string, len(fs))
	for i, f := range fs {
		q[i] = quote(f)
	}
	return strings.Join(q, ",")
}

func genCSV(n int) string {
	regions := []string{"north", "south", "east", "west", "central"}
	products := []string{"pen", "ink", "paper", "stapler", "lamp", "desk"}
	customers := []string{"Acme, Inc.", "Globex", "Initech", "Umbrella \"Corp\"", "Hooli", "Stark, Wayne & Co"}
	rows := []string{formatRow([]string{"id", "region", "product", "customer", "qty", "amount", "day"})}
	for i := 0; i < n; i++ {
		qty := 1 + next()%20
		amount := qty * (50 + next()%600)
		m := 1 + next()%12
		d := 1 + next()%28
		day := fmt.Sprintf("2024-%02d-%02d", m, d)
		r := regions[next()%5]
		p := products[next()%6]
		c := customers[next()%6]
		rows = append(rows, formatRow([]string{strconv.Itoa(i), r, p, c, strconv.Itoa(qty), strconv.Itoa(amount), day}))
	}
	return strings.Join(rows, "\n")
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	rows, err := csv.NewReader(strings.NewReader(genCSV(200000))).ReadAll()
	if err != nil {
		panic(err)
	}
	header := rows[0]
	cols := map[string]int{}
	for i, h := range header {
		cols[h] = i
	}
	numeric := map[int]bool{cols["id"]: true, cols["qty"]: true, cols["amount"]: true}
	body := rows[1:]
	nums := make([][]int, len(body))
	for j, r := range body {
		nums[j] = make([]int, len(r))
		for i, f := range r {
			if numeric[i] {
				nums[j][i], _ = strconv.Atoi(f)
			}
		}
	}
	t := &Table{numeric, body, nums}
	queries := []string{
		"SELECT region, COUNT(*), SUM(amount), AVG(amount) FROM sales GROUP BY region ORDER BY 3 DESC",
		"SELECT product, MAX(qty), MIN(amount), MAX(day) FROM sales WHERE region = 'north' AND qty >= 5 GROUP BY product ORDER BY 1",
		"SELECT region, product, COUNT(*) FROM sales WHERE NOT (product = 'pen' OR amount < 500) GROUP BY region, product ORDER BY 3 DESC LIMIT 6",
		"SELECT customer, SUM(qty), AVG(qty) FROM sales WHERE day >= '2024-06-01' AND day < '2024-09-01' GROUP BY customer ORDER BY 2 DESC LIMIT 4",
		"SELECT COUNT(*), SUM(amount), MIN(customer) FROM sales WHERE amount > 9000 OR qty = 1 AND product != 'desk'",
		"select day, count(*) from sales where region = 'east' and product = 'lamp' group by day order by 2 desc limit 3",
		"SELECT region, COUNT( FROM sales",
		"SELECT colour FROM sales",
		"SELECT region FROM sales WHERE qty > 'x' GROUP BY region",
		"SELECT region, SUM(customer) FROM sales GROUP BY region",
		"SELECT product, COUNT(*) FROM sales GROUP BY region",
		"SELECT region FROM sales GROUP BY region ORDER BY 2",
		"SELECT region FROM sales WHERE region = 'north",
	}
	for _, text := range queries {
		fmt.Fprintf(w, "> %s\n", text)
		toks, e := tokenize(text)
		if e != nil {
			fmt.Fprintf(w, "  error at column %d: %s\n", e.col, e.why)
			continue
		}
		p := &Parser{toks: toks, cols: cols, numeric: numeric}
		q, e := p.query()
		if e != nil {
			fmt.Fprintf(w, "  error at column %d: %s\n", e.col, e.why)
			continue
		}
		var names []string
		for _, it := range q.items {
			names = append(names, it.name)
		}
		fmt.Fprintf(w, "  %s\n", strings.Join(names, " | "))
		for _, line := range run(t, q) {
			var vs []string
			for _, v := range line {
				vs = append(vs, v.show())
			}
			fmt.Fprintf(w, "  %s\n", strings.Join(vs, " | "))
		}
	}
}
