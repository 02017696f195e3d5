package main

import (
	"fmt"
	"strings"
)

const (
	tNum = iota
	tName
	tOp
	tEnd
)

type Tok struct {
	kind int
	v    int
	s    string
}

const (
	nLit = iota
	nLocal
	nGlobal
	nNeg
	nNot
	nBin
	nCond
	nCall
)

type Node struct {
	kind    int
	v       int
	s       string
	a, b, c *Node
	args    []*Node
}

type Func struct {
	params []string
	body   *Node
}

type ParseError struct {
	line int
	text string
}

func isDigit(c rune) bool { return c >= '0' && c <= '9' }
func isName(c rune) bool {
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || isDigit(c)
}

func tokenize(line string, no int) ([]Tok, *ParseError) {
	cs := []rune(line)
	out := []Tok{}
	i := 0
	for i < len(cs) {
		c := cs[i]
		if c == ' ' || c == '\t' {
			i++
		} else if c == '#' {
			break
		} else if isDigit(c) {
			v := 0
			for i < len(cs) && isDigit(cs[i]) {
				v = v*10 + int(cs[i]-'0')
				i++
			}
			out = append(out, Tok{kind: tNum, v: v})
		} else if isName(c) {
			start := i
			for i < len(cs) && isName(cs[i]) {
				i++
			}
			out = append(out, Tok{kind: tName, s: string(cs[start:i])})
		} else {
			two := ""
			if i+1 < len(cs) {
				two = string(cs[i : i+2])
			}
			if two == "**" || two == "==" || two == "!=" || two == "<=" || two == ">=" || two == "&&" || two == "||" {
				out = append(out, Tok{kind: tOp, s: two})
				i += 2
			} else if strings.ContainsRune("+-*/%<>()?:,=!", c) {
				out = append(out, Tok{kind: tOp, s: string(c)})
				i++
			} else {
				return nil, &ParseError{no, fmt.Sprintf("unexpected character `%c` at column %d", c, i+1)}
			}
		}
	}
	out = append(out, Tok{kind: tEnd})
	return out, nil
}

func describe(t Tok) string {
	switch t.kind {
	case tNum:
		return fmt.Sprintf("number %d", t.v)
	case tName:
		return "name `" + t.s + "`"
	case tOp:
		return "`" + t.s + "`"
	}
	return "the end of the line"
}

type Parser struct {
	toks   []Tok
	pos    int
	line   int
	params []string
}

func (p *Parser) peekOp() string {
	if p.toks[p.pos].kind == tOp {
		return p.toks[p.pos].s
	}
	return ""
}

func (p *Parser) expect(op string) *ParseError {
	if p.peekOp() != op {
		return &ParseError{p.line, "expected `" + op + "`, found " + describe(p.toks[p.pos])}
	}
	p.pos++
	return nil
}

func infix(op string) (int, bool) {
	switch op {
	case "?":
		return 1, true
	case "||":
		return 2, false
	case "&&":
		return 3, false
	case "==", "!=":
		return 4, false
	case "<", "<=", ">", ">=":
		return 5, false
	case "+", "-":
		return 6, false
	case "*", "/", "%":
		return 7, false
	case "**":
		return 9, true
	}
	return 0, false
}

func (p *Parser) expr(min int) (*Node, *ParseError) {
	t := p.toks[p.pos]
	p.pos++
	var left *Node
	var err *ParseError
	switch t.kind {
	case tNum:
		left = &Node{kind: nLit, v: t.v}
	case tName:
		left, err = p.name(t.s)
	case tOp:
		left, err = p.prefix(t.s)
	default:
		return nil, &ParseError{p.line, "expected an expression, found the end of the line"}
	}
	if err != nil {
		return nil, err
	}
	for {
		op := p.peekOp()
		power, right := infix(op)
		if power == 0 || power < min {
			break
		}
		p.pos++
		if op == "?" {
			a, err := p.expr(0)
			if err != nil {
				return nil, err
			}
			if err := p.expect(":"); err != nil {
				return nil, err
			}
			b, err := p.expr(1)
			if err != nil {
				return nil, err
			}
			left = &Node{kind: nCond, c: left, a: a, b: b}
		} else {
			next := power + 1
			if right {
				next = power
			}
			b, err := p.expr(next)
			if err != nil {
				return nil, err
			}
			left = &Node{kind: nBin, s: op, a: left, b: b}
		}
	}
	return left, nil
}

func (p *Parser) prefix(op string) (*Node, *ParseError) {
	switch op {
	case "(":
		e, err := p.expr(0)
		if err != nil {
			return nil, err
		}
		if err := p.expect(")"); err != nil {
			return nil, err
		}
		return e, nil
	case "-", "!":
		e, err := p.expr(8)
		if err != nil {
			return nil, err
		}
		k := nNeg
		if op == "!" {
			k = nNot
		}
		return &Node{kind: k, a: e}, nil
	}
	return nil, &ParseError{p.line, "expected an expression, found `" + op + "`"}
}

func (p *Parser) name(s string) (*Node, *ParseError) {
	if p.peekOp() == "(" {
		p.pos++
		args := []*Node{}
		if p.peekOp() != ")" {
			a, err := p.expr(0)
			if err != nil {
				return nil, err
			}
			args = append(args, a)
			for p.peekOp() == "," {
				p.pos++
				a, err := p.expr(0)
				if err != nil {
					return nil, err
				}
				args = append(args, a)
			}
		}
		if err := p.expect(")"); err != nil {
			return nil, err
		}
		return &Node{kind: nCall, s: s, args: args}, nil
	}
	for i, q := range p.params {
		if q == s {
			return &Node{kind: nLocal, v: i}, nil
		}
	}
	return &Node{kind: nGlobal, s: s}, nil
}

func (p *Parser) expectEnd() *ParseError {
	if p.toks[p.pos].kind != tEnd {
		return &ParseError{p.line, "expected the end of the line, found " + describe(p.toks[p.pos])}
	}
	return nil
}

type Machine struct {
	globals     map[string]int
	globalOrder []string
	funcs       map[string]Func
	out         []string
	calls       int
}

func wrapDiv(a, b int, op string) int {
	if b == 0 {
		return 0
	}
	if b == -1 {
		if op == "/" {
			return -a
		}
		return 0
	}
	if op == "/" {
		return a / b
	}
	return a % b
}

func power(a, b int) int {
	r := 1
	for i := 0; i < b&15; i++ {
		r *= a
	}
	return r
}

func b2i(b bool) int {
	if b {
		return 1
	}
	return 0
}

func (m *Machine) eval(n *Node, frame []int) int {
	switch n.kind {
	case nLit:
		return n.v
	case nLocal:
		return frame[n.v]
	case nGlobal:
		return m.globals[n.s]
	case nNeg:
		return -m.eval(n.a, frame)
	case nNot:
		return b2i(m.eval(n.a, frame) == 0)
	case nCond:
		if m.eval(n.c, frame) != 0 {
			return m.eval(n.a, frame)
		}
		return m.eval(n.b, frame)
	case nCall:
		args := make([]int, 0, len(n.args))
		for _, a := range n.args {
			args = append(args, m.eval(a, frame))
		}
		return m.call(n.s, args)
	}
	return m.binary(n.s, n.a, n.b, frame)
}

func (m *Machine) binary(op string, a, b *Node, frame []int) int {
	x := m.eval(a, frame)
	if op == "&&" {
		return b2i(x != 0 && m.eval(b, frame) != 0)
	}
	if op == "||" {
		return b2i(x != 0 || m.eval(b, frame) != 0)
	}
	y := m.eval(b, frame)
	switch op {
	case "+":
		return x + y
	case "-":
		return x - y
	case "*":
		return x * y
	case "/", "%":
		return wrapDiv(x, y, op)
	case "**":
		return power(x, y)
	case "==":
		return b2i(x == y)
	case "!=":
		return b2i(x != y)
	case "<":
		return b2i(x < y)
	case "<=":
		return b2i(x <= y)
	case ">":
		return b2i(x > y)
	}
	return b2i(x >= y)
}

func (m *Machine) call(name string, args []int) int {
	m.calls++
	f, ok := m.funcs[name]
	if !ok {
		return 0
	}
	return m.eval(f.body, args)
}

func (m *Machine) runLine(line string, no int) *ParseError {
	toks, err := tokenize(line, no)
	if err != nil {
		return err
	}
	if len(toks) == 1 {
		return nil
	}
	p := &Parser{toks: toks, pos: 1, line: no}
	if toks[0].kind != tName {
		return &ParseError{no, "a statement starts with let, print or def, not " + describe(toks[0])}
	}
	switch kw := toks[0].s; kw {
	case "let":
		if toks[1].kind != tName {
			return &ParseError{no, "expected a name after `let`"}
		}
		name := toks[1].s
		p.pos = 2
		if err := p.expect("="); err != nil {
			return err
		}
		e, err := p.expr(0)
		if err != nil {
			return err
		}
		if err := p.expectEnd(); err != nil {
			return err
		}
		if _, ok := m.globals[name]; !ok {
			m.globalOrder = append(m.globalOrder, name)
		}
		m.globals[name] = m.eval(e, nil)
	case "print":
		e, err := p.expr(0)
		if err != nil {
			return err
		}
		if err := p.expectEnd(); err != nil {
			return err
		}
		m.out = append(m.out, fmt.Sprint(m.eval(e, nil)))
	case "def":
		return m.define(p)
	default:
		return &ParseError{no, "a statement starts with let, print or def, not `" + kw + "`"}
	}
	return nil
}

func (m *Machine) define(p *Parser) *ParseError {
	if p.toks[p.pos].kind != tName {
		return &ParseError{p.line, "expected a function name, found " + describe(p.toks[p.pos])}
	}
	name := p.toks[p.pos].s
	p.pos++
	if err := p.expect("("); err != nil {
		return err
	}
	for p.peekOp() != ")" {
		if p.toks[p.pos].kind != tName {
			return &ParseError{p.line, "expected a parameter, found " + describe(p.toks[p.pos])}
		}
		p.params = append(p.params, p.toks[p.pos].s)
		p.pos++
		if p.peekOp() == "," {
			p.pos++
		}
	}
	p.pos++
	if err := p.expect("="); err != nil {
		return err
	}
	body, err := p.expr(0)
	if err != nil {
		return err
	}
	if err := p.expectEnd(); err != nil {
		return err
	}
	m.funcs[name] = Func{p.params, body}
	return nil
}

func genExpr(seed *int, depth, names int) string {
	*seed = (*seed*1103515245 + 12345) % 2147483648
	r := *seed / 65536
	if depth == 0 || r%5 == 0 {
		if r%3 == 0 || names == 0 {
			return fmt.Sprint(r % 1000)
		}
		return fmt.Sprintf("v%d", (r/7)%names)
	}
	ops := []string{"+", "-", "*", "/", "%", "<", "==", "&&", "||", "**", "+", "-"}
	k := r % 16
	if k < 12 {
		a := genExpr(seed, depth-1, names)
		b := genExpr(seed, depth-1, names)
		return a + " " + ops[k] + " " + b
	}
	if k == 12 {
		return "-(" + genExpr(seed, depth-1, names) + ")"
	}
	if k == 13 {
		c := genExpr(seed, depth-1, names)
		a := genExpr(seed, depth-1, names)
		b := genExpr(seed, depth-1, names)
		return "(" + c + ") ? " + a + " : " + b
	}
	if k == 14 {
		a := genExpr(seed, depth-1, names)
		b := genExpr(seed, depth-1, names)
		return "gcd(" + a + ", " + b + " % 1000 + 1)"
	}
	return "steps((" + genExpr(seed, depth-1, names) + ") % 500 + 501, 0)"
}

func program(n int) []string {
	lines := []string{
		"# helpers",
		"def fib(n) = n < 2 ? n : fib(n - 1) + fib(n - 2)",
		"def gcd(a, b) = b == 0 ? a : gcd(b, a % b)",
		"def steps(n, k) = n <= 1 ? k : steps(n % 2 == 0 ? n / 2 : 3 * n + 1, k + 1)",
		"def mix(a, b, c) = (a * 31 + b) ** 2 % 1000003 + c",
		"print fib(22)",
		"",
	}
	seed := 99
	for k := 0; k < n; k++ {
		e := genExpr(&seed, 5, k)
		lines = append(lines, fmt.Sprintf("let v%d = %s", k, e))
		if k%1000 == 999 {
			lines = append(lines, fmt.Sprintf("print mix(v%d, v%d, v%d)   # checkpoint", k, k-1, k/2))
		}
	}
	return lines
}

func main() {
	lines := program(30000)
	m := &Machine{globals: map[string]int{}, funcs: map[string]Func{}}
	for i, line := range lines {
		if e := m.runLine(line, i+1); e != nil {
			fmt.Printf("line %d: %s\n", e.line, e.text)
		}
	}
	fmt.Println(strings.Join(m.out, " "))
	sum := 0
	for _, name := range m.globalOrder {
		sum = sum*31 + m.globals[name]
	}
	fmt.Printf("%d lines, %d globals, checksum %d, %d calls\n", len(lines), len(m.globals), sum, m.calls)
	broken := []string{"let x = (1 + 2", "let = 4", "print 3 +", "let y = 2 $ 3", "def f(a, 1) = a", "loop 3", "print 1 2", "let z = a ? b"}
	for i, line := range broken {
		if e := m.runLine(line, i+1); e != nil {
			fmt.Printf("broken line %d: %s\n", e.line, e.text)
		}
	}
}
