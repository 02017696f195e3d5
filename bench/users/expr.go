// Go twin of expr.zyl: tokenizer and recursive-descent evaluator.
package main

import (
	"fmt"
	"strconv"
	"strings"
)

const M = 1000003

type Tok struct {
	kind int // 0 num, 1 name, 2 op
	n    int
	s    string
	c    byte
}

var seed = 42

func rand() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

func genExpr(depth, nvars int) string {
	r := rand() % 10
	if depth == 0 || r < 3 {
		if nvars > 0 && r%2 == 0 {
			lim := nvars
			if lim >= 50 {
				lim = 50
			}
			return "v" + strconv.Itoa(nvars-1-rand()%lim)
		}
		return strconv.Itoa(rand() % 1000)
	}
	ops := []string{"+", "-", "*", "/", "%"}
	op := ops[rand()%5]
	left := genExpr(depth-1, nvars)
	var right string
	if op == "/" || op == "%" {
		right = strconv.Itoa(rand()%9 + 1)
	} else {
		right = genExpr(depth-1, nvars)
	}
	if rand()%3 == 0 {
		return "(" + left + " " + op + " " + right + ")"
	}
	return left + " " + op + " " + right
}

func isDigit(c byte) bool { return c >= '0' && c <= '9' }
func isAlpha(c byte) bool { return c >= 'a' && c <= 'z' || c >= 'A' && c <= 'Z' }

func tokenize(line string) []Tok {
	var toks []Tok
	i := 0
	for i < len(line) {
		c := line[i]
		if c == ' ' {
			i++
		} else if isDigit(c) {
			n := 0
			for i < len(line) && isDigit(line[i]) {
				n = n*10 + int(line[i]-'0')
				i++
			}
			toks = append(toks, Tok{kind: 0, n: n})
		} else if isAlpha(c) {
			start := i
			for i < len(line) && (isAlpha(line[i]) || isDigit(line[i])) {
				i++
			}
			toks = append(toks, Tok{kind: 1, s: line[start:i]})
		} else {
			toks = append(toks, Tok{kind: 2, c: c})
			i++
		}
	}
	return toks
}

type Parser struct {
	toks []Tok
	pos  int
}

func (p *Parser) peekOp() byte {
	if p.pos < len(p.toks) && p.toks[p.pos].kind == 2 {
		return p.toks[p.pos].c
	}
	return ' '
}

func (p *Parser) primary(vars map[string]int) int {
	t := p.toks[p.pos]
	p.pos++
	switch t.kind {
	case 0:
		return t.n % M
	case 1:
		return vars[t.s]
	}
	v := p.sum(vars)
	p.pos++
	return v
}

func (p *Parser) product(vars map[string]int) int {
	v := p.primary(vars)
	for {
		c := p.peekOp()
		if c != '*' && c != '/' && c != '%' {
			break
		}
		p.pos++
		r := p.primary(vars)
		if c == '*' {
			v = v * r % M
		} else if c == '/' {
			v = v / r
		} else {
			v = v % r
		}
	}
	return v
}

func (p *Parser) sum(vars map[string]int) int {
	v := p.product(vars)
	for {
		c := p.peekOp()
		if c != '+' && c != '-' {
			break
		}
		p.pos++
		r := p.product(vars)
		if c == '+' {
			v = (v + r) % M
		} else {
			v = (v - r + M) % M
		}
	}
	return v
}

func main() {
	n := 100000
	lines := make([]string, 0)
	for i := 0; i < n; i++ {
		lines = append(lines, fmt.Sprintf("v%d = %s", i, genExpr(4, i)))
	}
	script := strings.Join(lines, "\n")
	vars := map[string]int{}
	ntoks, check := 0, 0
	for _, line := range strings.Split(script, "\n") {
		toks := tokenize(line)
		ntoks += len(toks)
		p := &Parser{toks: toks, pos: 2}
		v := p.sum(vars)
		vars[toks[0].s] = v
		check = (check*31 + v) % M
	}
	fmt.Printf("%d lines, %d bytes, %d tokens\n", n, len(script), ntoks)
	fmt.Printf("v%d = %d, checksum %d\n", n-1, vars[fmt.Sprintf("v%d", n-1)], check)
}
