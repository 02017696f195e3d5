package main

import (
	"bufio"
	"fmt"
	"os"
	"sort"
	"strings"
)

const (
	TNum = iota
	TName
	TSym
	TEnd
)

type Token struct {
	kind      int
	n         int
	s         string
	line, col int
}

var KEYWORDS = map[string]bool{"let": true, "print": true, "fn": true, "if": true, "then": true, "else": true}
var TWO = map[string]bool{"<=": true, ">=": true, "==": true, "!=": true}

func describe(t Token) string {
	switch t.kind {
	case TNum:
		return fmt.Sprintf("number %d", t.n)
	case TName:
		if KEYWORDS[t.s] {
			return "keyword `" + t.s + "`"
		}
		return "name `" + t.s + "`"
	case TSym:
		return "`" + t.s + "`"
	}
	return "end of input"
}

func isDigit(c byte) bool { return c >= '0' && c <= '9' }
func isAlpha(c byte) bool { return c >= 'a' && c <= 'z' || c >= 'A' && c <= 'Z' }

func tokenize(src string) []Token {
	var out []Token
	for ln, text := range strings.Split(src, "\n") {
		i := 0
		for i < len(text) {
			c := text[i]
			start := i
			if c == ' ' {
				i++
				continue
			}
			if c == '#' {
				break
			}
			if isDigit(c) {
				n := 0
				for i < len(text) && isDigit(text[i]) {
					n = n*10 + int(text[i]-'0')
					i++
				}
				out = append(out, Token{kind: TNum, n: n, line: ln + 1, col: start + 1})
			} else if isAlpha(c) || c == '_' {
				for i < len(text) && (isAlpha(text[i]) || isDigit(text[i]) || text[i] == '_') {
					i++
				}
				out = append(out, Token{kind: TName, s: text[start:i], line: ln + 1, col: start + 1})
			} else if i+1 < len(text) && TWO[text[i:i+2]] {
				out = append(out, Token{kind: TSym, s: text[i : i+2], line: ln + 1, col: start + 1})
				i += 2
			} else {
				out = append(out, Token{kind: TSym, s: string(c), line: ln + 1, col: start + 1})
				i++
			}
		}
	}
	return append(out, Token{kind: TEnd})
}

const (
	ELit = iota
	EVar
	ENeg
	EBin
	ECall
	ECond
)

type Expr struct {
	kind  int
	n     int
	name  string
	op    string
	a, b  *Expr
	c     *Expr
	args  []*Expr
}

const (
	SLet = iota
	SPrint
	SDef
)

type Stmt struct {
	kind   int
	name   string
	e      *Expr
	es     []*Expr
	params []string
}

type SyntaxError struct {
	line, col int
	why       string
}

type Parser struct {
	toks []Token
	at   int
}

func (p *Parser) tok() Token { return p.toks[p.at] }
func (p *Parser) fail(wanted string) *SyntaxError {
	t := p.toks[p.at]
	return &SyntaxError{t.line, t.col, "expected " + wanted + ", found " + describe(t)}
}
func (p *Parser) isSym(s string) bool { t := p.tok(); return t.kind == TSym && t.s == s }
func (p *Parser) isKw(s string) bool  { t := p.tok(); return t.kind == TName && t.s == s }
func (p *Parser) expect(s string) *SyntaxError {
	if !p.isSym(s) {
		return p.fail("`" + s + "`")
	}
	p.at++
	return nil
}
func (p *Parser) name() (string, *SyntaxError) {
	t := p.tok()
	if t.kind == TName && !KEYWORDS[t.s] {
		p.at++
		return t.s, nil
	}
	return "", p.fail("a name")
}

var LEVELS = [][]string{{"==", "!=", "<", ">", "<=", ">="}, {"+", "-"}, {"*", "/", "%"}}

func in(xs []string, x string) bool {
	for _, y := range xs {
		if y == x {
			return true
		}
	}
	return false
}

func (p *Parser) binary(level int) (*Expr, *SyntaxError) {
	if level == len(LEVELS) {
		return p.unary()
	}
	l, e := p.binary(level + 1)
	if e != nil {
		return nil, e
	}
	for {
		op := ""
		if t := p.tok(); t.kind == TSym {
			op = t.s
		}
		if !in(LEVELS[level], op) {
			break
		}
		p.at++
		r, e := p.binary(level + 1)
		if e != nil {
			return nil, e
		}
		l = &Expr{kind: EBin, op: op, a: l, b: r}
	}
	return l, nil
}

func (p *Parser) unary() (*Expr, *SyntaxError) {
	if p.isSym("-") {
		p.at++
		x, e := p.unary()
		if e != nil {
			return nil, e
		}
		return &Expr{kind: ENeg, a: x}, nil
	}
	return p.primary()
}

func (p *Parser) expr() (*Expr, *SyntaxError) {
	if p.isKw("if") {
		p.at++
		c, e := p.expr()
		if e != nil {
			return nil, e
		}
		if !p.isKw("then") {
			return nil, p.fail("`then`")
		}
		p.at++
		yes, e := p.expr()
		if e != nil {
			return nil, e
		}
		if !p.isKw("else") {
			return nil, p.fail("`else`")
		}
		p.at++
		no, e := p.expr()
		if e != nil {
			return nil, e
		}
		return &Expr{kind: ECond, c: c, a: yes, b: no}, nil
	}
	return p.binary(0)
}

func (p *Parser) primary() (*Expr, *SyntaxError) {
	t := p.tok()
	switch t.kind {
	case TNum:
		p.at++
		return &Expr{kind: ELit, n: t.n}, nil
	case TName:
		if KEYWORDS[t.s] {
			return nil, p.fail("an expression")
		}
		p.at++
		if p.isSym("(") {
			p.at++
			var args []*Expr
			if !p.isSym(")") {
				a, e := p.expr()
				if e != nil {
					return nil, e
				}
				args = append(args, a)
				for p.isSym(",") {
					p.at++
					a, e := p.expr()
					if e != nil {
						return nil, e
					}
					args = append(args, a)
				}
			}
			if e := p.expect(")"); e != nil {
				return nil, e
			}
			return &Expr{kind: ECall, name: t.s, args: args}, nil
		}
		return &Expr{kind: EVar, name: t.s}, nil
	case TSym:
		if t.s == "(" {
			p.at++
			x, e := p.expr()
			if e != nil {
				return nil, e
			}
			if e := p.expect(")"); e != nil {
				return nil, e
			}
			return x, nil
		}
	}
	return nil, p.fail("an expression")
}

func (p *Parser) statement() (*Stmt, *SyntaxError) {
	if p.isKw("let") {
		p.at++
		name, e := p.name()
		if e != nil {
			return nil, e
		}
		if e := p.expect("="); e != nil {
			return nil, e
		}
		x, e := p.expr()
		if e != nil {
			return nil, e
		}
		if e := p.expect(";"); e != nil {
			return nil, e
		}
		return &Stmt{kind: SLet, name: name, e: x}, nil
	}
	if p.isKw("print") {
		p.at++
		x, e := p.expr()
		if e != nil {
			return nil, e
		}
		es := []*Expr{x}
		for p.isSym(",") {
			p.at++
			x, e := p.expr()
			if e != nil {
				return nil, e
			}
			es = append(es, x)
		}
		if e := p.expect(";"); e != nil {
			return nil, e
		}
		return &Stmt{kind: SPrint, es: es}, nil
	}
	if p.isKw("fn") {
		p.at++
		name, e := p.name()
		if e != nil {
			return nil, e
		}
		if e := p.expect("("); e != nil {
			return nil, e
		}
		var params []string
		if !p.isSym(")") {
			n, e := p.name()
			if e != nil {
				return nil, e
			}
			params = append(params, n)
			for p.isSym(",") {
				p.at++
				n, e := p.name()
				if e != nil {
					return nil, e
				}
				params = append(params, n)
			}
		}
		if e := p.expect(")"); e != nil {
			return nil, e
		}
		if e := p.expect("="); e != nil {
			return nil, e
		}
		body, e := p.expr()
		if e != nil {
			return nil, e
		}
		if e := p.expect(";"); e != nil {
			return nil, e
		}
		return &Stmt{kind: SDef, name: name, params: params, e: body}, nil
	}
	return nil, p.fail("a statement")
}

func (p *Parser) recover() {
	for {
		t := p.tok()
		if t.kind == TEnd {
			return
		}
		p.at++
		if t.kind == TSym && t.s == ";" {
			return
		}
	}
}

type RunError struct{ why string }

type Func struct {
	params []string
	body   *Expr
}

func b2i(b bool) int {
	if b {
		return 1
	}
	return 0
}

func eval(e *Expr, env map[string]int, fns map[string]*Func, depth int) (int, *RunError) {
	switch e.kind {
	case ELit:
		return e.n, nil
	case EVar:
		v, ok := env[e.name]
		if !ok {
			return 0, &RunError{"unknown name " + e.name}
		}
		return v, nil
	case ENeg:
		v, err := eval(e.a, env, fns, depth)
		return -v, err
	case ECond:
		c, err := eval(e.c, env, fns, depth)
		if err != nil {
			return 0, err
		}
		if c != 0 {
			return eval(e.a, env, fns, depth)
		}
		return eval(e.b, env, fns, depth)
	case EBin:
		a, err := eval(e.a, env, fns, depth)
		if err != nil {
			return 0, err
		}
		b, err := eval(e.b, env, fns, depth)
		if err != nil {
			return 0, err
		}
		switch e.op {
		case "+":
			return a + b, nil
		case "-":
			return a - b, nil
		case "*":
			return a * b, nil
		case "/":
			if b == 0 {
				return 0, &RunError{"division by zero"}
			}
			return a / b, nil
		case "%":
			if b == 0 {
				return 0, &RunError{"modulo by zero"}
			}
			return a % b, nil
		case "<":
			return b2i(a < b), nil
		case ">":
			return b2i(a > b), nil
		case "<=":
			return b2i(a <= b), nil
		case ">=":
			return b2i(a >= b), nil
		case "==":
			return b2i(a == b), nil
		}
		return b2i(a != b), nil
	}
	f, ok := fns[e.name]
	if !ok {
		return 0, &RunError{"unknown function " + e.name}
	}
	if len(e.args) != len(f.params) {
		return 0, &RunError{fmt.Sprintf("%s takes %d arguments, given %d", e.name, len(f.params), len(e.args))}
	}
	if depth > 60 {
		return 0, &RunError{"recursion too deep in " + e.name}
	}
	local := map[string]int{}
	for i, p := range f.params {
		v, err := eval(e.args[i], env, fns, depth)
		if err != nil {
			return 0, err
		}
		local[p] = v
	}
	return eval(f.body, local, fns, depth+1)
}

var seed = 77

func next() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

func genExpr(names []string, depth int) string {
	k := next() % 10
	if depth > 2 || k < 3 {
		if len(names) == 0 || k%2 == 0 {
			return fmt.Sprint(next() % 100)
		}
		return names[next()%len(names)]
	}
	ops := []string{"+", "-", "*", "%", "/", "<", "=="}
	if k == 3 {
		return fmt.Sprintf("fib(%d)", next()%16)
	}
	if k == 4 {
		a := genExpr(names, depth+1)
		return fmt.Sprintf("gcd(%s, %d)", a, next()%90+1)
	}
	if k == 5 {
		a := genExpr(names, depth+1)
		b := genExpr(names, depth+1)
		c := genExpr(names, depth+1)
		return fmt.Sprintf("(if %s < 50 then %s else -%s)", a, b, c)
	}
	l := genExpr(names, depth+1)
	op := ops[next()%len(ops)]
	r := genExpr(names, depth+1)
	return fmt.Sprintf("(%s %s %s) %% 10007", l, op, r)
}

func genProgram(n int) string {
	lines := []string{
		"# helpers",
		"fn fib(n) = if n < 2 then n else fib(n - 1) + fib(n - 2);",
		"fn gcd(a, b) = if b == 0 then a else gcd(b, a % b);",
		"fn sum_to(n) = if n == 0 then 0 else n + sum_to(n - 1);",
		"fn pow_mod(b, e, m) = if e == 0 then 1 else (b * pow_mod(b, e - 1, m)) % m;",
	}
	var names []string
	for i := 0; i < n; i++ {
		fault := next() % 40
		if next()%3 == 0 {
			e := genExpr(names, 0)
			a := next() % 50
			b := next() % 40
			c := next() % 80
			line := fmt.Sprintf("print %s, pow_mod(%d, %d, 1009), sum_to(%d);", e, a, b, c)
			if fault == 0 {
				line = strings.ReplaceAll(line, ",", "")
			}
			lines = append(lines, line)
		} else {
			name := fmt.Sprintf("v%d", i)
			e := genExpr(names, 0)
			switch fault {
			case 1:
				lines = append(lines, "let "+name+" "+e+";")
			case 2:
				lines = append(lines, "let "+name+" = "+e+" + ;")
			case 3:
				lines = append(lines, "let "+name+" = ("+e+";")
			case 4:
				lines = append(lines, "let "+name+" = "+e+" + ghost;")
			case 5:
				lines = append(lines, "let let = "+e+";")
			default:
				lines = append(lines, "let "+name+" = "+e+";")
				names = append(names, name)
			}
		}
	}
	return strings.Join(lines, "\n")
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	src := genProgram(10000)
	toks := tokenize(src)
	p := &Parser{toks: toks}
	var stmts []*Stmt
	syntax := 0
	for p.tok().kind != TEnd {
		s, e := p.statement()
		if e != nil {
			syntax++
			if syntax <= 8 {
				fmt.Fprintf(w, "line %d, column %d: %s\n", e.line, e.col, e.why)
			}
			p.recover()
			continue
		}
		stmts = append(stmts, s)
	}
	env := map[string]int{}
	fns := map[string]*Func{}
	runtime := map[string]int{}
	printed, sum := 0, 0
	for _, s := range stmts {
		switch s.kind {
		case SDef:
			fns[s.name] = &Func{s.params, s.e}
		case SLet:
			v, err := eval(s.e, env, fns, 0)
			if err != nil {
				runtime[strings.Split(err.why, " ")[0]]++
				continue
			}
			env[s.name] = v
		case SPrint:
			var vals []string
			for _, e := range s.es {
				v, err := eval(e, env, fns, 0)
				if err != nil {
					runtime[strings.Split(err.why, " ")[0]]++
					break
				}
				vals = append(vals, fmt.Sprint(v))
			}
			if len(vals) == len(s.es) {
				printed++
				line := strings.Join(vals, " ")
				if printed <= 6 {
					fmt.Fprintln(w, line)
				}
				for i := 0; i < len(line); i++ {
					sum = (sum*31 + int(line[i])) % 1000000007
				}
			}
		}
	}
	fmt.Fprintf(w, "%d tokens, %d statements, %d syntax errors\n", len(toks), len(stmts), syntax)
	var ks []string
	for k := range runtime {
		ks = append(ks, k)
	}
	sort.Strings(ks)
	for _, k := range ks {
		fmt.Fprintf(w, "runtime %s: %d\n", k, runtime[k])
	}
	fmt.Fprintf(w, "%d lines printed, %d names bound, checksum %d\n", printed, len(env), sum)
}
