package main

import (
	"fmt"
	"sort"
	"strings"
)

const (
	tNum = iota
	tName
	tSym
	tEnd
)

type Tok struct {
	kind      int
	n         int
	s         string
	line, col int
}

type SyntaxError struct {
	line, col int
	msg       string
}

const (
	eLit = iota
	eVar
	eNeg
	eBin
	eCond
)

type Ex struct {
	kind      int
	n         int
	name      string
	op        string
	a, b, c   *Ex
	line, col int
}

type St struct {
	let   bool
	name  string
	value *Ex
}

func isDigit(c byte) bool { return c >= '0' && c <= '9' }
func isAlpha(c byte) bool { return c >= 'a' && c <= 'z' || c >= 'A' && c <= 'Z' }

func lex(src string) ([]Tok, *SyntaxError) {
	var toks []Tok
	i, line, col := 0, 1, 1
	for i < len(src) {
		c := src[i]
		if c == '\n' {
			line++
			col = 1
			i++
			continue
		}
		if c == ' ' {
			col++
			i++
			continue
		}
		start := col
		if isDigit(c) {
			n := 0
			for i < len(src) && isDigit(src[i]) {
				n = n*10 + int(src[i]-'0')
				i++
				col++
			}
			toks = append(toks, Tok{kind: tNum, n: n, line: line, col: start})
		} else if isAlpha(c) {
			j := i
			for j < len(src) && (isAlpha(src[j]) || isDigit(src[j])) {
				j++
			}
			toks = append(toks, Tok{kind: tName, s: src[i:j], line: line, col: start})
			col += j - i
			i = j
		} else {
			two := ""
			if i+1 < len(src) {
				two = src[i : i+2]
			}
			if two == "==" || two == "<=" || two == "!=" {
				toks = append(toks, Tok{kind: tSym, s: two, line: line, col: start})
				i += 2
				col += 2
			} else if strings.IndexByte("+-*/%()<=;", c) >= 0 {
				toks = append(toks, Tok{kind: tSym, s: string(c), line: line, col: start})
				i++
				col++
			} else {
				return nil, &SyntaxError{line, col, fmt.Sprintf("unexpected character '%c'", c)}
			}
		}
	}
	toks = append(toks, Tok{kind: tEnd, line: line, col: col})
	return toks, nil
}

type Parser struct {
	toks []Tok
	pos  int
}

func (p *Parser) peek() *Tok { return &p.toks[p.pos] }

func (p *Parser) fail(want string) *SyntaxError {
	t := p.peek()
	var found string
	switch t.kind {
	case tNum:
		found = fmt.Sprintf("number %d", t.n)
	case tName:
		found = "name `" + t.s + "`"
	case tSym:
		found = "`" + t.s + "`"
	default:
		found = "end of input"
	}
	return &SyntaxError{t.line, t.col, "expected " + want + ", found " + found}
}

func (p *Parser) isSym(s string) bool  { t := p.peek(); return t.kind == tSym && t.s == s }
func (p *Parser) isWord(s string) bool { t := p.peek(); return t.kind == tName && t.s == s }

func (p *Parser) expect(s string) *SyntaxError {
	if !p.isSym(s) {
		return p.fail("`" + s + "`")
	}
	p.pos++
	return nil
}

func (p *Parser) expectWord(s string) *SyntaxError {
	if !p.isWord(s) {
		return p.fail("`" + s + "`")
	}
	p.pos++
	return nil
}

func prec(op string) int {
	switch op {
	case "==", "!=", "<", "<=":
		return 1
	case "+", "-":
		return 2
	case "*", "/", "%":
		return 3
	}
	return 0
}

func (p *Parser) binary(min int) (*Ex, *SyntaxError) {
	left, err := p.unary()
	if err != nil {
		return nil, err
	}
	for {
		t := p.peek()
		op := ""
		if t.kind == tSym {
			op = t.s
		}
		pr := prec(op)
		if pr == 0 || pr < min {
			break
		}
		p.pos++
		right, err := p.binary(pr + 1)
		if err != nil {
			return nil, err
		}
		left = &Ex{kind: eBin, op: op, a: left, b: right, line: t.line, col: t.col}
	}
	return left, nil
}

func (p *Parser) unary() (*Ex, *SyntaxError) {
	t := p.peek()
	switch t.kind {
	case tNum:
		p.pos++
		return &Ex{kind: eLit, n: t.n}, nil
	case tName:
		if t.s == "if" {
			p.pos++
			c, err := p.binary(1)
			if err != nil {
				return nil, err
			}
			if err := p.expectWord("then"); err != nil {
				return nil, err
			}
			a, err := p.binary(1)
			if err != nil {
				return nil, err
			}
			if err := p.expectWord("else"); err != nil {
				return nil, err
			}
			b, err := p.binary(1)
			if err != nil {
				return nil, err
			}
			return &Ex{kind: eCond, c: c, a: a, b: b}, nil
		}
		p.pos++
		return &Ex{kind: eVar, name: t.s, line: t.line, col: t.col}, nil
	case tSym:
		if t.s == "-" {
			p.pos++
			a, err := p.unary()
			if err != nil {
				return nil, err
			}
			return &Ex{kind: eNeg, a: a}, nil
		}
		if t.s == "(" {
			p.pos++
			e, err := p.binary(1)
			if err != nil {
				return nil, err
			}
			if err := p.expect(")"); err != nil {
				return nil, err
			}
			return e, nil
		}
	}
	return nil, p.fail("an expression")
}

func (p *Parser) statement() (St, *SyntaxError) {
	if p.isWord("let") {
		p.pos++
		t := p.peek()
		if t.kind != tName {
			return St{}, p.fail("a name")
		}
		name := t.s
		p.pos++
		if err := p.expect("="); err != nil {
			return St{}, err
		}
		v, err := p.binary(1)
		if err != nil {
			return St{}, err
		}
		if err := p.expect(";"); err != nil {
			return St{}, err
		}
		return St{let: true, name: name, value: v}, nil
	}
	if p.isWord("print") {
		p.pos++
		v, err := p.binary(1)
		if err != nil {
			return St{}, err
		}
		if err := p.expect(";"); err != nil {
			return St{}, err
		}
		return St{value: v}, nil
	}
	return St{}, p.fail("`let` or `print`")
}

func parse(src string) ([]St, *SyntaxError) {
	toks, err := lex(src)
	if err != nil {
		return nil, err
	}
	p := &Parser{toks: toks}
	var out []St
	for p.peek().kind != tEnd {
		st, err := p.statement()
		if err != nil {
			return nil, err
		}
		out = append(out, st)
	}
	return out, nil
}

type EvalError struct {
	line, col int
	msg       string
}

func eval(e *Ex, env map[string]int) (int, *EvalError) {
	switch e.kind {
	case eLit:
		return e.n, nil
	case eVar:
		v, ok := env[e.name]
		if !ok {
			return 0, &EvalError{e.line, e.col, "unknown name `" + e.name + "`"}
		}
		return v, nil
	case eNeg:
		v, err := eval(e.a, env)
		if err != nil {
			return 0, err
		}
		return -v, nil
	case eCond:
		c, err := eval(e.c, env)
		if err != nil {
			return 0, err
		}
		if c != 0 {
			return eval(e.a, env)
		}
		return eval(e.b, env)
	}
	x, err := eval(e.a, env)
	if err != nil {
		return 0, err
	}
	y, err := eval(e.b, env)
	if err != nil {
		return 0, err
	}
	b := func(c bool) int {
		if c {
			return 1
		}
		return 0
	}
	switch e.op {
	case "+":
		return (x + y) % 1000000007, nil
	case "-":
		return (x - y) % 1000000007, nil
	case "*":
		return (x * y) % 1000000007, nil
	case "/", "%":
		if y == 0 {
			return 0, &EvalError{e.line, e.col, "division by zero"}
		}
		if e.op == "/" {
			return x / y, nil
		}
		return x % y, nil
	case "==":
		return b(x == y), nil
	case "!=":
		return b(x != y), nil
	case "<":
		return b(x < y), nil
	}
	return b(x <= y), nil
}

type Gen struct{ seed int }

func (g *Gen) next(n int) int {
	g.seed = (g.seed*1103515245 + 12345) % 2147483648
	return (g.seed / 65536) % n
}

var ops = []string{"+", "-", "*", "/", "%", "==", "<=", "+", "*", "-", "+", "<"}

func (g *Gen) expr(depth, names int) string {
	k := g.next(10)
	if depth == 0 || k < 3 {
		if names > 0 && k < 2 {
			return fmt.Sprintf("v%d", g.next(names))
		}
		return fmt.Sprintf("%d", g.next(100))
	}
	if k == 3 {
		return "-" + g.expr(depth-1, names)
	}
	if k == 4 {
		return "(" + g.expr(depth-1, names) + ")"
	}
	if k == 5 {
		a := g.expr(depth-1, names)
		b := g.expr(depth-1, names)
		c := g.expr(depth-1, names)
		d := g.expr(depth-1, names)
		return "if " + a + " < " + b + " then " + c + " else " + d
	}
	a := g.expr(depth-1, names)
	op := ops[g.next(len(ops))]
	b := g.expr(depth-1, names)
	return a + " " + op + " " + b
}

func (g *Gen) program() string {
	var lines []string
	count := 4 + g.next(12)
	lets := 0
	for i := 0; i < count; i++ {
		if g.next(3) == 0 {
			lines = append(lines, "print "+g.expr(3, lets)+";")
		} else {
			lines = append(lines, fmt.Sprintf("let v%d = %s;", lets, g.expr(3, lets)))
			lets++
		}
	}
	if g.next(7) == 0 {
		at := g.next(len(lines))
		l := lines[at]
		cut := g.next(len(l))
		bad := []string{"", "$", ")", "let", "( 1 +"}
		lines[at] = l[:cut] + bad[g.next(len(bad))] + l[cut+1:]
	}
	return strings.Join(lines, "\n")
}

func main() {
	g := &Gen{seed: 2024}
	ok, checksum, syntax, runtime, prints := 0, 0, 0, 0, 0
	kinds := map[string]int{}
	var shown []string
	for k := 0; k < 20000; k++ {
		src := g.program()
		prog, e := parse(src)
		if e != nil {
			syntax++
			key := strings.Split(e.msg, ",")[0]
			kinds[key]++
			if len(shown) < 6 {
				shown = append(shown, fmt.Sprintf("program %d: %d:%d: %s", k, e.line, e.col, e.msg))
			}
			continue
		}
		env := map[string]int{}
		failed := false
		for _, st := range prog {
			x, e := eval(st.value, env)
			if e != nil {
				runtime++
				if st.let && len(shown) < 10 {
					shown = append(shown, fmt.Sprintf("program %d: %d:%d: %s", k, e.line, e.col, e.msg))
				}
				failed = true
				break
			}
			if st.let {
				env[st.name] = x
			} else {
				prints++
				checksum = (checksum*31 + x) % 1000000007
			}
		}
		if !failed {
			ok++
		}
	}
	var b strings.Builder
	fmt.Fprintf(&b, "ok %d, syntax errors %d, runtime errors %d, prints %d\n", ok, syntax, runtime, prints)
	ks := make([]string, 0, len(kinds))
	for k := range kinds {
		ks = append(ks, k)
	}
	sort.Strings(ks)
	for _, k := range ks {
		fmt.Fprintf(&b, "%4d %s\n", kinds[k], k)
	}
	for _, s := range shown {
		b.WriteString(s + "\n")
	}
	fmt.Fprintf(&b, "checksum %d\n", checksum)
	fmt.Print(b.String())
}
