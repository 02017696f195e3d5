package main

import (
	"fmt"
	"math"
	"sort"
	"strconv"
	"strings"
)

type UnitError struct {
	col int
	msg string
}

const (
	tNum = iota
	tWord
	tOp
	tEnd
)

type Token struct {
	kind int
	v    float64
	w    string
	c    rune
	col  int
}

type Qty struct {
	v    float64
	dims []int
}

type Parser struct {
	toks  []Token
	at    int
	units map[string]Qty
}

func dimsText(d []int) string {
	names := []string{"m", "kg", "s", "A"}
	var parts []string
	for i, p := range d {
		if p == 1 {
			parts = append(parts, names[i])
		} else if p != 0 {
			parts = append(parts, fmt.Sprintf("%s^%d", names[i], p))
		}
	}
	if len(parts) == 0 {
		return "1"
	}
	return strings.Join(parts, "*")
}

func isDigit(c rune) bool { return c >= '0' && c <= '9' }
func isAlpha(c rune) bool { return c >= 'a' && c <= 'z' || c >= 'A' && c <= 'Z' }

func tokenize(text string) ([]Token, *UnitError) {
	cs := []rune(text)
	var out []Token
	i := 0
	for i < len(cs) {
		c := cs[i]
		if c == ' ' {
			i++
		} else if isDigit(c) || c == '.' {
			start := i
			for i < len(cs) && (isDigit(cs[i]) || cs[i] == '.') {
				i++
			}
			if i < len(cs) && cs[i] == 'e' && i+1 < len(cs) && (isDigit(cs[i+1]) || cs[i+1] == '-') {
				i += 2
				for i < len(cs) && isDigit(cs[i]) {
					i++
				}
			}
			word := string(cs[start:i])
			v, err := strconv.ParseFloat(word, 64)
			if err != nil {
				return nil, &UnitError{start + 1, "bad number `" + word + "`"}
			}
			out = append(out, Token{kind: tNum, v: v, col: start + 1})
		} else if isAlpha(c) {
			start := i
			for i < len(cs) && (isAlpha(cs[i]) || cs[i] == '_') {
				i++
			}
			out = append(out, Token{kind: tWord, w: string(cs[start:i]), col: start + 1})
		} else if strings.ContainsRune("+-*/^()", c) {
			out = append(out, Token{kind: tOp, c: c, col: i + 1})
			i++
		} else {
			return nil, &UnitError{i + 1, fmt.Sprintf("unexpected `%c`", c)}
		}
	}
	out = append(out, Token{kind: tEnd, col: len(cs) + 1})
	return out, nil
}

func mul(a, b Qty, sign int) Qty {
	v := a.v * b.v
	if sign < 0 {
		v = a.v / b.v
	}
	d := make([]int, 4)
	for i := 0; i < 4; i++ {
		d[i] = a.dims[i] + sign*b.dims[i]
	}
	return Qty{v, d}
}

func sameDims(a, b []int) bool {
	for i := range a {
		if a[i] != b[i] {
			return false
		}
	}
	return true
}

func (p *Parser) peek() Token { return p.toks[p.at] }
func (p *Parser) isOp(c rune) bool {
	t := p.toks[p.at]
	return t.kind == tOp && t.c == c
}

func (p *Parser) expr() (Qty, *UnitError) {
	left, err := p.term()
	if err != nil {
		return left, err
	}
	for p.isOp('+') || p.isOp('-') {
		t := p.peek()
		plus := p.isOp('+')
		p.at++
		right, err := p.term()
		if err != nil {
			return right, err
		}
		if !sameDims(right.dims, left.dims) {
			return left, &UnitError{t.col, "cannot add " + dimsText(left.dims) + " and " + dimsText(right.dims)}
		}
		if plus {
			left = Qty{left.v + right.v, left.dims}
		} else {
			left = Qty{left.v - right.v, left.dims}
		}
	}
	return left, nil
}

func (p *Parser) startsFactor() bool {
	t := p.peek()
	switch t.kind {
	case tNum:
		return true
	case tWord:
		return t.w != "in"
	case tOp:
		return t.c == '('
	}
	return false
}

func (p *Parser) term() (Qty, *UnitError) {
	left, err := p.unary()
	if err != nil {
		return left, err
	}
	for {
		if p.isOp('*') || p.isOp('/') {
			sign := 1
			if !p.isOp('*') {
				sign = -1
			}
			p.at++
			r, err := p.unary()
			if err != nil {
				return r, err
			}
			left = mul(left, r, sign)
		} else if p.startsFactor() {
			r, err := p.unary()
			if err != nil {
				return r, err
			}
			left = mul(left, r, 1)
		} else {
			break
		}
	}
	return left, nil
}

func (p *Parser) unary() (Qty, *UnitError) {
	if p.isOp('-') {
		p.at++
		q, err := p.unary()
		if err != nil {
			return q, err
		}
		return Qty{-q.v, q.dims}, nil
	}
	return p.power()
}

func (p *Parser) power() (Qty, *UnitError) {
	base, err := p.primary()
	if err != nil || !p.isOp('^') {
		return base, err
	}
	p.at++
	t := p.peek()
	neg := false
	if p.isOp('-') {
		neg = true
		p.at++
	}
	nt := p.peek()
	if nt.kind != tNum {
		return base, &UnitError{nt.col, "expected an exponent"}
	}
	n := nt.v
	if n != math.Floor(n) || n > 9.0 {
		return base, &UnitError{t.col, "exponent must be a whole number up to 9"}
	}
	p.at++
	e := int(n)
	if neg {
		e = -e
	}
	out := Qty{1.0, []int{0, 0, 0, 0}}
	ae := e
	if ae < 0 {
		ae = -ae
	}
	for k := 0; k < ae; k++ {
		s := 1
		if e <= 0 {
			s = -1
		}
		out = mul(out, base, s)
	}
	return out, nil
}

func (p *Parser) primary() (Qty, *UnitError) {
	t := p.peek()
	switch t.kind {
	case tNum:
		p.at++
		return Qty{t.v, []int{0, 0, 0, 0}}, nil
	case tWord:
		u, ok := p.units[t.w]
		if !ok {
			return u, &UnitError{t.col, "unknown unit `" + t.w + "`"}
		}
		p.at++
		return u, nil
	case tOp:
		if t.c != '(' {
			return Qty{}, &UnitError{t.col, fmt.Sprintf("unexpected `%c`", t.c)}
		}
		p.at++
		q, err := p.expr()
		if err != nil {
			return q, err
		}
		if !p.isOp(')') {
			return q, &UnitError{p.peek().col, "expected `)`"}
		}
		p.at++
		return q, nil
	}
	return Qty{}, &UnitError{t.col, "unexpected end"}
}

func convert(units map[string]Qty, query string) (float64, string, *UnitError) {
	toks, err := tokenize(query)
	if err != nil {
		return 0, "", err
	}
	p := &Parser{toks, 0, units}
	value, err := p.expr()
	if err != nil {
		return 0, "", err
	}
	t := p.peek()
	if t.kind != tWord || t.w != "in" {
		return 0, "", &UnitError{t.col, "expected `in`"}
	}
	p.at++
	start := p.peek().col
	target, err := p.expr()
	if err != nil {
		return 0, "", err
	}
	if p.peek().kind != tEnd {
		return 0, "", &UnitError{p.peek().col, "extra text after the target"}
	}
	if !sameDims(target.dims, value.dims) {
		return 0, "", &UnitError{start, "cannot convert " + dimsText(value.dims) + " to " + dimsText(target.dims)}
	}
	rs := []rune(query)
	return value.v / target.v, string(rs[start-1:]), nil
}

func unitTable() map[string]Qty {
	u := map[string]Qty{}
	u["m"] = Qty{1, []int{1, 0, 0, 0}}
	u["kg"] = Qty{1, []int{0, 1, 0, 0}}
	u["s"] = Qty{1, []int{0, 0, 1, 0}}
	u["A"] = Qty{1, []int{0, 0, 0, 1}}
	type der struct {
		name string
		f    float64
		base string
	}
	for _, d := range []der{{"km", 1000.0, "m"}, {"cm", 0.01, "m"}, {"mm", 0.001, "m"}, {"ft", 0.3048, "m"}, {"inch", 0.0254, "m"}, {"mi", 1609.344, "m"}, {"g", 0.001, "kg"}, {"lb", 0.45359237, "kg"}, {"min", 60.0, "s"}, {"h", 3600.0, "s"}, {"day", 86400.0, "s"}, {"mA", 0.001, "A"}} {
		b := u[d.base]
		u[d.name] = Qty{d.f * b.v, b.dims}
	}
	type comp struct {
		name string
		f    float64
		d    []int
	}
	for _, c := range []comp{{"N", 1.0, []int{1, 1, -2, 0}}, {"J", 1.0, []int{2, 1, -2, 0}}, {"W", 1.0, []int{2, 1, -3, 0}}, {"C", 1.0, []int{0, 0, 1, 1}}, {"V", 1.0, []int{2, 1, -3, -1}}, {"ohm", 1.0, []int{2, 1, -3, -2}}, {"L", 0.001, []int{3, 0, 0, 0}}, {"mph", 0.44704, []int{1, 0, -1, 0}}, {"kWh", 3600000.0, []int{2, 1, -2, 0}}, {"hp", 745.69987158227, []int{2, 1, -3, 0}}} {
		u[c.name] = Qty{c.f, c.d}
	}
	return u
}

func query(r int) string {
	n := fmt.Sprintf("%d.%d", r%97+1, r%10)
	switch r % 17 {
	case 0:
		return n + " km/h in m/s"
	case 1:
		return fmt.Sprintf("%s km/h + %d m/s in mph", n, r%13)
	case 2:
		return n + " kg*m/s^2 in N"
	case 3:
		return n + " kWh in J"
	case 4:
		return fmt.Sprintf("%s ft + %d inch in cm", n, r%12)
	case 5:
		return fmt.Sprintf("%s V * %d A * %d h in kWh", n, r%5+1, r%3+1)
	case 6:
		return fmt.Sprintf("(%s mi + %d ft) / (2 h) in km/h", n, r%300)
	case 7:
		return fmt.Sprintf("%s m + %d s in m", n, r%4)
	case 8:
		return n + " lb in kg m"
	case 9:
		return n + " hp in W^2"
	case 10:
		return n + " furlong in m"
	case 11:
		return n + " m^2.5 in m"
	case 12:
		return n + " m * (2 m in m^2"
	case 13:
		return n + " L / min in m^3/s"
	case 14:
		return n + " J / (C) in V"
	case 15:
		return n + " N * m / s in W )"
	}
	return fmt.Sprintf("%s V / (%d mA) in ohm", n, r%7+1)
}

func main() {
	units := unitTable()
	seed := 20270102
	ok := 0
	total := 0.0
	errors := map[string]int{}
	count := 600000
	for i := 0; i < count; i++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		q := query(seed / 1024)
		v, target, e := convert(units, q)
		if e != nil {
			key := strings.TrimSpace(strings.Split(e.msg, "`")[0])
			errors[key]++
			if i%15000 == 0 {
				fmt.Printf("%s: error at column %d: %s\n", q, e.col, e.msg)
			}
			continue
		}
		ok++
		total += v
		if i%15000 == 0 {
			fmt.Printf("%s = %.6f %s\n", q, v, target)
		}
	}
	fmt.Printf("%d converted, sum %.3f\n", ok, total)
	keys := make([]string, 0, len(errors))
	for k := range errors {
		keys = append(keys, k)
	}
	sort.Strings(keys)
	for _, k := range keys {
		fmt.Printf("%6d %s\n", errors[k], k)
	}
}
