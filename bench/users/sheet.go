package main

import (
	"fmt"
	"sort"
	"strconv"
	"strings"
)

const (
	cols = 26
	rows = 800
)

const (
	kNum = iota
	kRef
	kRange
	kNeg
	kBin
	kCall
)

type Expr struct {
	kind        int
	v, from, to int
	op          byte
	l, r        *Expr
	name        string
	args        []*Expr
}

func cellName(cell int) string {
	return fmt.Sprintf("%c%d", 65+cell%cols, cell/cols+1)
}

type Parser struct {
	text []byte
	at   int
}

func (p *Parser) peek() byte {
	if p.at < len(p.text) {
		return p.text[p.at]
	}
	return 0
}

func isDigit(c byte) bool { return c >= '0' && c <= '9' }
func isUpper(c byte) bool { return c >= 'A' && c <= 'Z' }

func (p *Parser) expect(c byte) string {
	if p.peek() != c {
		return "#PARSE!"
	}
	p.at++
	return ""
}

func (p *Parser) number() int {
	n := 0
	for isDigit(p.peek()) {
		n = n*10 + int(p.peek()-48)
		p.at++
	}
	return n
}

func (p *Parser) reference() (int, string) {
	col := int(p.peek()) - 65
	p.at++
	if !isDigit(p.peek()) {
		return 0, "#PARSE!"
	}
	row := p.number()
	if row < 1 || row > rows {
		return 0, "#REF!"
	}
	return (row-1)*cols + col, ""
}

func (p *Parser) primary() (*Expr, string) {
	c := p.peek()
	if isDigit(c) {
		return &Expr{kind: kNum, v: p.number()}, ""
	}
	if c == '-' {
		p.at++
		e, err := p.primary()
		if err != "" {
			return nil, err
		}
		return &Expr{kind: kNeg, l: e}, ""
	}
	if c == '(' {
		p.at++
		e, err := p.sum()
		if err != "" {
			return nil, err
		}
		if err := p.expect(')'); err != "" {
			return nil, err
		}
		return e, ""
	}
	if isUpper(c) {
		if p.at+1 < len(p.text) && isUpper(p.text[p.at+1]) {
			start := p.at
			for isUpper(p.peek()) {
				p.at++
			}
			name := string(p.text[start:p.at])
			if err := p.expect('('); err != "" {
				return nil, err
			}
			args := []*Expr{}
			for {
				first, err := p.sum()
				if err != "" {
					return nil, err
				}
				if p.peek() == ':' {
					p.at++
					last, err := p.reference()
					if err != "" {
						return nil, err
					}
					if first.kind != kRef {
						return nil, "#PARSE!"
					}
					args = append(args, &Expr{kind: kRange, from: first.v, to: last})
				} else {
					args = append(args, first)
				}
				if p.peek() != ',' {
					break
				}
				p.at++
			}
			if err := p.expect(')'); err != "" {
				return nil, err
			}
			if name != "SUM" && name != "MIN" && name != "MAX" {
				return nil, "#NAME?"
			}
			return &Expr{kind: kCall, name: name, args: args}, ""
		}
		cell, err := p.reference()
		if err != "" {
			return nil, err
		}
		return &Expr{kind: kRef, v: cell}, ""
	}
	return nil, "#PARSE!"
}

func (p *Parser) product() (*Expr, string) {
	e, err := p.primary()
	if err != "" {
		return nil, err
	}
	for p.peek() == '*' || p.peek() == '/' {
		op := p.peek()
		p.at++
		r, err := p.primary()
		if err != "" {
			return nil, err
		}
		e = &Expr{kind: kBin, op: op, l: e, r: r}
	}
	return e, ""
}

func (p *Parser) sum() (*Expr, string) {
	e, err := p.product()
	if err != "" {
		return nil, err
	}
	for p.peek() == '+' || p.peek() == '-' {
		op := p.peek()
		p.at++
		r, err := p.product()
		if err != "" {
			return nil, err
		}
		e = &Expr{kind: kBin, op: op, l: e, r: r}
	}
	return e, ""
}

func parseFormula(text string) (*Expr, string) {
	p := &Parser{text: []byte(text), at: 1}
	e, err := p.sum()
	if err != "" {
		return nil, err
	}
	if p.at != len(p.text) {
		return nil, "#PARSE!"
	}
	return e, ""
}

func min(a, b int) int {
	if a < b {
		return a
	}
	return b
}

func max(a, b int) int {
	if a > b {
		return a
	}
	return b
}

func rangeCells(from, to int) []int {
	r0, r1 := min(from/cols, to/cols), max(from/cols, to/cols)
	c0, c1 := min(from%cols, to%cols), max(from%cols, to%cols)
	out := []int{}
	for r := r0; r <= r1; r++ {
		for c := c0; c <= c1; c++ {
			out = append(out, r*cols+c)
		}
	}
	return out
}

func refsOf(e *Expr, out *[]int) {
	switch e.kind {
	case kRef:
		*out = append(*out, e.v)
	case kRange:
		*out = append(*out, rangeCells(e.from, e.to)...)
	case kNeg:
		refsOf(e.l, out)
	case kBin:
		refsOf(e.l, out)
		refsOf(e.r, out)
	case kCall:
		for _, a := range e.args {
			refsOf(a, out)
		}
	}
}

type Sheet struct {
	texts []string
	exprs []*Expr
	vals  []int
	errs  []string
}

func (s *Sheet) value(cell int) (int, string) {
	if s.errs[cell] != "" {
		return 0, s.errs[cell]
	}
	return s.vals[cell], ""
}

func (s *Sheet) eval(e *Expr) (int, string) {
	switch e.kind {
	case kNum:
		return e.v, ""
	case kRef:
		return s.value(e.v)
	case kRange:
		return 0, "#VALUE!"
	case kNeg:
		v, err := s.eval(e.l)
		if err != "" {
			return 0, err
		}
		return -v, ""
	case kBin:
		a, err := s.eval(e.l)
		if err != "" {
			return 0, err
		}
		b, err := s.eval(e.r)
		if err != "" {
			return 0, err
		}
		switch e.op {
		case '+':
			return (a + b) % 1000000, ""
		case '-':
			return (a - b) % 1000000, ""
		case '*':
			return (a * b) % 1000000, ""
		}
		if b == 0 {
			return 0, "#DIV/0!"
		}
		return a / b, ""
	}
	acc := -1000000
	if e.name == "SUM" {
		acc = 0
	} else if e.name == "MIN" {
		acc = 1000000
	}
	for _, a := range e.args {
		items := []int{}
		if a.kind == kRange {
			for _, cell := range rangeCells(a.from, a.to) {
				v, err := s.value(cell)
				if err != "" {
					return 0, err
				}
				items = append(items, v)
			}
		} else {
			v, err := s.eval(a)
			if err != "" {
				return 0, err
			}
			items = append(items, v)
		}
		for _, v := range items {
			if e.name == "SUM" {
				acc = (acc + v) % 1000000
			} else if e.name == "MIN" {
				acc = min(acc, v)
			} else {
				acc = max(acc, v)
			}
		}
	}
	return acc, ""
}

func rand(seed *int, n int) int {
	*seed = (*seed*1103515245 + 12345) % 2147483648
	return (*seed / 65536) % n
}

func refText(seed *int, row int) string {
	r := max(row-1-rand(seed, 30), 0)
	return cellName(r*cols + rand(seed, cols))
}

func makeText(seed *int, row int) string {
	if row == 0 || rand(seed, 100) < 35 {
		return strconv.Itoa(rand(seed, 1000))
	}
	kind := rand(seed, 6)
	a := refText(seed, row)
	b := refText(seed, row)
	switch kind {
	case 0:
		return fmt.Sprintf("=%s+%s*%d", a, b, rand(seed, 9)+1)
	case 1:
		c := rand(seed, cols)
		top := max(row-1-rand(seed, 40), 0)
		first := cellName(top*cols + c)
		return fmt.Sprintf("=SUM(%s:%s)", first, cellName((row-1)*cols+min(c+rand(seed, 3), cols-1)))
	case 2:
		var d string
		if row > 770 && rand(seed, 4) == 0 {
			d = refText(seed, row)
		} else {
			d = strconv.Itoa(rand(seed, 7) + 1)
		}
		return fmt.Sprintf("=(%s-%s)/%s", a, b, d)
	case 3:
		n := rand(seed, 500)
		return fmt.Sprintf("=MAX(%s,%s,%d)-MIN(%s:%s)", a, b, n, refText(seed, row), b)
	case 4:
		return fmt.Sprintf("=-%s*2-(%d+%s)", a, rand(seed, 50), b)
	}
	r := min(row+1+rand(seed, 3), rows-1)
	ahead := cellName(r*cols + rand(seed, cols))
	if row > 790 && rand(seed, 8) == 0 {
		return "=" + a + "+" + ahead
	}
	return "=" + a + "+" + b
}

func (s *Sheet) evaluate(order, stuck []int) {
	for _, cell := range order {
		if e := s.exprs[cell]; e != nil {
			s.errs[cell] = ""
			v, err := s.eval(e)
			if err != "" {
				s.errs[cell] = err
				v = 0
			}
			s.vals[cell] = v
		}
	}
	for _, cell := range stuck {
		s.errs[cell] = "#CYCLE!"
	}
}

func (s *Sheet) report(label string) {
	total := 0
	codes := map[string]int{}
	for cell := range s.texts {
		if s.errs[cell] == "" {
			total = (total*31 + s.vals[cell]) % 1000000007
		} else {
			codes[s.errs[cell]]++
		}
	}
	names := []string{}
	for k := range codes {
		names = append(names, k)
	}
	sort.Strings(names)
	parts := []string{}
	for _, k := range names {
		parts = append(parts, fmt.Sprintf("%s %d", k, codes[k]))
	}
	fmt.Printf("%s: checksum %d, errors %s\n", label, total, strings.Join(parts, ", "))
}

func main() {
	n := rows * cols
	seed := 2024
	sheet := &Sheet{}
	for cell := 0; cell < n; cell++ {
		sheet.texts = append(sheet.texts, makeText(&seed, cell/cols))
	}
	sheet.texts[765*cols+3] = "=D6+*3"
	sheet.texts[769*cols+1] = "=SUM(A1:)"
	sheet.texts[772*cols+4] = "=E13+Q9999"
	sheet.texts[774*cols+2] = "=AVG(A1:A3)"
	sheet.texts[780*cols] = "=A783+1"
	sheet.texts[781*cols] = "=A781*2"
	sheet.texts[782*cols] = "=A782-5"
	sheet.texts[783*cols] = "=A781+A785"

	formulas, nrefs := 0, 0
	deps := [][]int{}
	for cell := 0; cell < n; cell++ {
		text := sheet.texts[cell]
		sheet.vals = append(sheet.vals, 0)
		sheet.errs = append(sheet.errs, "")
		refs := []int{}
		if strings.HasPrefix(text, "=") {
			formulas++
			e, err := parseFormula(text)
			if err != "" {
				sheet.exprs = append(sheet.exprs, nil)
				sheet.errs[cell] = err
				deps = append(deps, refs)
				continue
			}
			refsOf(e, &refs)
			sheet.exprs = append(sheet.exprs, e)
		} else {
			sheet.exprs = append(sheet.exprs, nil)
			v, _ := strconv.Atoi(text)
			sheet.vals[cell] = v
		}
		nrefs += len(refs)
		deps = append(deps, refs)
	}
	fmt.Printf("%d cells, %d formulas, %d references\n", n, formulas, nrefs)

	users := make([][]int, n)
	waiting := make([]int, n)
	for cell := 0; cell < n; cell++ {
		for _, d := range deps[cell] {
			users[d] = append(users[d], cell)
			waiting[cell]++
		}
	}
	order := []int{}
	for cell := 0; cell < n; cell++ {
		if waiting[cell] == 0 {
			order = append(order, cell)
		}
	}
	for head := 0; head < len(order); head++ {
		for _, u := range users[order[head]] {
			waiting[u]--
			if waiting[u] == 0 {
				order = append(order, u)
			}
		}
	}
	stuck := []int{}
	for cell := 0; cell < n; cell++ {
		if waiting[cell] > 0 {
			stuck = append(stuck, cell)
		}
	}
	names := []string{}
	for i := 0; i < len(stuck) && i < 8; i++ {
		names = append(names, cellName(stuck[i]))
	}
	fmt.Printf("order of %d cells; %d in or behind a cycle: %s\n", len(order), len(stuck), strings.Join(names, " "))

	sheet.evaluate(order, stuck)
	sheet.report("first")
	for _, cell := range []int{0, 27, 765*cols + 3, 772*cols + 4, 400*cols + 7, n - 1} {
		v := sheet.errs[cell]
		if v == "" {
			v = strconv.Itoa(sheet.vals[cell])
		}
		fmt.Printf("  %s %s = %s\n", cellName(cell), sheet.texts[cell], v)
	}
	for round := 1; round <= 60; round++ {
		for i := 0; i < 300; i++ {
			cell := rand(&seed, n)
			if sheet.exprs[cell] == nil && sheet.errs[cell] == "" {
				sheet.vals[cell] = rand(&seed, 2000) - 1000
			}
		}
		sheet.evaluate(order, stuck)
		if round%20 == 0 {
			sheet.report(fmt.Sprintf("round %d", round))
		}
	}
}
