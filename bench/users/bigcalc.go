package main

import (
	"fmt"
	"math/big"
	"strings"
)

type Rng struct{ seed int64 }

func (r *Rng) next(n int) int {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return int((r.seed / 65536) % int64(n))
}

func number(r *Rng) string {
	k := r.next(40) + 1
	var s strings.Builder
	fmt.Fprintf(&s, "%d", r.next(9)+1)
	for i := 1; i < k; i++ {
		fmt.Fprintf(&s, "%d", r.next(10))
	}
	return s.String()
}

func gen(r *Rng, depth int) string {
	if depth == 0 || r.next(4) == 0 {
		if r.next(12) == 0 {
			return "0"
		}
		return number(r)
	}
	k := r.next(9)
	if k == 0 {
		return "-(" + gen(r, depth-1) + ")"
	}
	if k == 1 {
		n := number(r)
		return fmt.Sprintf("(%s)^%d", n, r.next(5)+2)
	}
	ops := []string{"+", "-", "*", "*", "/", "%", "+", "-"}
	op := ops[r.next(len(ops))]
	a := gen(r, depth-1)
	b := gen(r, depth-1)
	if r.next(3) == 0 {
		return "(" + a + " " + op + " " + b + ")"
	}
	return a + " " + op + " " + b
}

type CalcError struct {
	col int
	why string
}

type Tok struct {
	text string
	col  int
}

func tokenize(line string) ([]Tok, *CalcError) {
	var out []Tok
	i := 0
	for i < len(line) {
		c := line[i]
		if c == ' ' {
			i++
		} else if c >= '0' && c <= '9' {
			start := i
			for i < len(line) && line[i] >= '0' && line[i] <= '9' {
				i++
			}
			out = append(out, Tok{line[start:i], start + 1})
		} else if strings.IndexByte("+-*/%^()", c) >= 0 {
			out = append(out, Tok{string(c), i + 1})
			i++
		} else {
			return nil, &CalcError{i + 1, fmt.Sprintf("unexpected `%c`", c)}
		}
	}
	out = append(out, Tok{"", len(line) + 1})
	return out, nil
}

type Parser struct {
	toks []Tok
	at   int
}

func (p *Parser) peek() string { return p.toks[p.at].text }

func (p *Parser) expr() (*big.Int, *CalcError) {
	v, err := p.term()
	if err != nil {
		return nil, err
	}
	for p.peek() == "+" || p.peek() == "-" {
		op := p.peek()
		p.at++
		rhs, err := p.term()
		if err != nil {
			return nil, err
		}
		if op == "+" {
			v = new(big.Int).Add(v, rhs)
		} else {
			v = new(big.Int).Sub(v, rhs)
		}
	}
	return v, nil
}

func (p *Parser) term() (*big.Int, *CalcError) {
	v, err := p.power()
	if err != nil {
		return nil, err
	}
	for p.peek() == "*" || p.peek() == "/" || p.peek() == "%" {
		op := p.peek()
		col := p.toks[p.at].col
		p.at++
		rhs, err := p.power()
		if err != nil {
			return nil, err
		}
		if op == "*" {
			v = new(big.Int).Mul(v, rhs)
		} else if rhs.Sign() == 0 {
			return nil, &CalcError{col, "division by zero"}
		} else if op == "/" {
			v = new(big.Int).Quo(v, rhs)
		} else {
			v = new(big.Int).Rem(v, rhs)
		}
	}
	return v, nil
}

func (p *Parser) power() (*big.Int, *CalcError) {
	base, err := p.unary()
	if err != nil {
		return nil, err
	}
	if p.peek() != "^" {
		return base, nil
	}
	col := p.toks[p.at].col
	p.at++
	e, err := p.power()
	if err != nil {
		return nil, err
	}
	if !e.IsInt64() {
		return nil, &CalcError{col, "exponent too large"}
	}
	n := e.Int64()
	if n < 0 || n > 64 {
		return nil, &CalcError{col, fmt.Sprintf("exponent %d out of range", n)}
	}
	return new(big.Int).Exp(base, big.NewInt(n), nil), nil
}

func (p *Parser) unary() (*big.Int, *CalcError) {
	if p.peek() == "-" {
		p.at++
		v, err := p.unary()
		if err != nil {
			return nil, err
		}
		return new(big.Int).Neg(v), nil
	}
	return p.atom()
}

func (p *Parser) atom() (*big.Int, *CalcError) {
	t := p.toks[p.at]
	if t.text == "(" {
		p.at++
		v, err := p.expr()
		if err != nil {
			return nil, err
		}
		if p.peek() != ")" {
			return nil, &CalcError{p.toks[p.at].col, "expected `)`"}
		}
		p.at++
		return v, nil
	}
	if t.text == "" {
		return nil, &CalcError{t.col, "unexpected end of line"}
	}
	v, ok := new(big.Int).SetString(t.text, 10)
	if !ok {
		return nil, &CalcError{t.col, "expected a number, found `" + t.text + "`"}
	}
	p.at++
	return v, nil
}

func eval(line string) (*big.Int, *CalcError) {
	toks, err := tokenize(line)
	if err != nil {
		return nil, err
	}
	p := &Parser{toks, 0}
	v, err := p.expr()
	if err != nil {
		return nil, err
	}
	if p.peek() != "" {
		return nil, &CalcError{p.toks[p.at].col, "unexpected `" + p.peek() + "`"}
	}
	return v, nil
}

func main() {
	r := &Rng{5}
	var lines []string
	for i := 0; i < 30000; i++ {
		line := gen(r, 7)
		if i%97 == 0 {
			line = line + " )"
		} else if i%89 == 0 {
			line = "(" + line + " + x"
		}
		lines = append(lines, line)
	}
	errors, digits, check, negative := 0, 0, 0, 0
	for n, line := range lines {
		v, e := eval(line)
		if e != nil {
			errors++
			if errors%50 == 1 {
				fmt.Printf("line %d, column %d: %s\n", n+1, e.col, e.why)
			}
			continue
		}
		t := v.String()
		digits += len(t)
		if v.Sign() < 0 {
			negative++
		}
		check = (check*131 + len(t)*7 + int(t[len(t)-1]-'0')) % 998244353
		if n%3000 == 0 {
			shown := t
			if len(t) > 50 {
				shown = t[:24] + ".." + t[len(t)-24:]
			}
			fmt.Printf("%d: %s\n", n+1, shown)
		}
	}
	fmt.Printf("%d lines, %d errors, %d negative, %d digits, checksum %d\n", len(lines), errors, negative, digits, check)
}
