package main

import (
	"fmt"
	"os"
	"strconv"
	"strings"
	"unicode"
)

type LuaError struct{ msg string }

func (e *LuaError) Error() string { return e.msg }

func fail(msg string) { panic(&LuaError{msg}) }

const (
	TNum = iota
	TStr
	TName
	TSym
	TEnd
)

type Tk struct {
	kind int
	n    int
	s    string
}

const (
	ENil = iota
	EBool
	ENum
	EStr
	EVar
	EIndex
	ECall
	EMethod
	EFunc
	EBin
	EAnd
	EOr
	ENot
	ENeg
	ELen
	ECons
)

type Ex struct {
	kind              int
	b                 bool
	n                 int
	s                 string
	a, c              *Ex
	args              []*Ex
	items, keys, vals []*Ex
}

const (
	SLocal = iota
	SAssign
	SDo
	SIf
	SWhile
	SFor
	SReturn
	SBreak
)

type St struct {
	kind   int
	name   string
	target *Ex
	value  *Ex
	lo, hi *Ex
	conds  []*Ex
	blocks [][]*St
	other  []*St
	body   []*St
}

type Proto struct {
	params []string
	body   []*St
}

const (
	VNil = iota
	VBool
	VNum
	VStr
	VTab
	VFn
	VBuiltin
)

type Val struct {
	kind int
	b    bool
	n    int
	s    string
}

var Nil = Val{kind: VNil}

func Num(n int) Val    { return Val{kind: VNum, n: n} }
func Str(s string) Val { return Val{kind: VStr, s: s} }
func Bool(b bool) Val  { return Val{kind: VBool, b: b} }
func Tab(id int) Val   { return Val{kind: VTab, n: id} }
func Fn(id int) Val    { return Val{kind: VFn, n: id} }

const (
	FNormal = iota
	FRet
	FBrk
)

type Flow struct {
	kind int
	v    Val
}

type Table struct {
	arr  []Val
	hash map[string]Val
	meta int
}

type Closure struct{ proto, env int }

type Env struct {
	vars   map[string]Val
	parent int
}

func lex(src string) []Tk {
	cs := []rune(src)
	var out []Tk
	i := 0
	for i < len(cs) {
		c := cs[i]
		if c == ' ' || c == '\n' || c == '\t' {
			i++
		} else if c == '-' && i+1 < len(cs) && cs[i+1] == '-' {
			for i < len(cs) && cs[i] != '\n' {
				i++
			}
		} else if unicode.IsDigit(c) {
			n := 0
			for i < len(cs) && unicode.IsDigit(cs[i]) {
				n = n*10 + int(cs[i]-'0')
				i++
			}
			out = append(out, Tk{kind: TNum, n: n})
		} else if unicode.IsLetter(c) || c == '_' {
			j := i
			for j < len(cs) && (unicode.IsLetter(cs[j]) || unicode.IsDigit(cs[j]) || cs[j] == '_') {
				j++
			}
			out = append(out, Tk{kind: TName, s: string(cs[i:j])})
			i = j
		} else if c == '\'' || c == '"' {
			j := i + 1
			for j < len(cs) && cs[j] != c {
				j++
			}
			if j >= len(cs) {
				fail("unfinished string")
			}
			out = append(out, Tk{kind: TStr, s: string(cs[i+1 : j])})
			i = j + 1
		} else {
			two := ""
			if i+1 < len(cs) {
				two = string(cs[i : i+2])
			}
			switch {
			case two == "==" || two == "~=" || two == "<=" || two == ">=" || two == ".." || two == "//":
				out = append(out, Tk{kind: TSym, s: two})
				i += 2
			case strings.ContainsRune("+-*/%#(){}[],.:;=<>", c):
				out = append(out, Tk{kind: TSym, s: string(c)})
				i++
			default:
				fail("unexpected character '" + string(c) + "'")
			}
		}
	}
	return append(out, Tk{kind: TEnd})
}

type Parser struct {
	toks   []Tk
	at     int
	protos []Proto
}

func (p *Parser) isSym(s string) bool  { t := p.toks[p.at]; return t.kind == TSym && t.s == s }
func (p *Parser) isWord(s string) bool { t := p.toks[p.at]; return t.kind == TName && t.s == s }

func (p *Parser) expect(s string) {
	if p.isSym(s) || p.isWord(s) {
		p.at++
		return
	}
	fail(fmt.Sprintf("expected '%s' near token %d", s, p.at))
}

func (p *Parser) name() string {
	t := p.toks[p.at]
	if t.kind == TName {
		p.at++
		return t.s
	}
	fail(fmt.Sprintf("expected a name near token %d", p.at))
	return ""
}

func (p *Parser) block() []*St {
	var out []*St
	for !(p.isWord("end") || p.isWord("else") || p.isWord("elseif") || p.toks[p.at].kind == TEnd) {
		out = append(out, p.statement())
		if p.isSym(";") {
			p.at++
		}
	}
	return out
}

func (p *Parser) funcbody(method bool) int {
	p.expect("(")
	params := []string{}
	if method {
		params = append(params, "self")
	}
	for !p.isSym(")") {
		params = append(params, p.name())
		if p.isSym(",") {
			p.at++
		}
	}
	p.expect(")")
	body := p.block()
	p.expect("end")
	p.protos = append(p.protos, Proto{params, body})
	return len(p.protos) - 1
}

func (p *Parser) statement() *St {
	if p.isWord("local") {
		p.at++
		if p.isWord("function") {
			p.at++
			name := p.name()
			return &St{kind: SLocal, name: name, value: &Ex{kind: EFunc, n: p.funcbody(false)}}
		}
		name := p.name()
		if p.isSym("=") {
			p.at++
			return &St{kind: SLocal, name: name, value: p.expr(0)}
		}
		return &St{kind: SLocal, name: name, value: &Ex{kind: ENil}}
	}
	if p.isWord("function") {
		p.at++
		target := &Ex{kind: EVar, s: p.name()}
		method := false
		for p.isSym(".") || p.isSym(":") {
			method = p.isSym(":")
			p.at++
			target = &Ex{kind: EIndex, a: target, c: &Ex{kind: EStr, s: p.name()}}
		}
		return &St{kind: SAssign, target: target, value: &Ex{kind: EFunc, n: p.funcbody(method)}}
	}
	if p.isWord("if") {
		s := &St{kind: SIf}
		p.at++
		s.conds = append(s.conds, p.expr(0))
		p.expect("then")
		s.blocks = append(s.blocks, p.block())
		for {
			if p.isWord("elseif") {
				p.at++
				s.conds = append(s.conds, p.expr(0))
				p.expect("then")
				s.blocks = append(s.blocks, p.block())
			} else if p.isWord("else") {
				p.at++
				s.other = p.block()
			} else {
				break
			}
		}
		p.expect("end")
		return s
	}
	if p.isWord("while") {
		p.at++
		cond := p.expr(0)
		p.expect("do")
		body := p.block()
		p.expect("end")
		return &St{kind: SWhile, value: cond, body: body}
	}
	if p.isWord("for") {
		p.at++
		name := p.name()
		p.expect("=")
		lo := p.expr(0)
		p.expect(",")
		hi := p.expr(0)
		p.expect("do")
		body := p.block()
		p.expect("end")
		return &St{kind: SFor, name: name, lo: lo, hi: hi, body: body}
	}
	if p.isWord("return") {
		p.at++
		if p.isWord("end") || p.isWord("else") || p.isWord("elseif") {
			return &St{kind: SReturn, value: &Ex{kind: ENil}}
		}
		return &St{kind: SReturn, value: p.expr(0)}
	}
	if p.isWord("break") {
		p.at++
		return &St{kind: SBreak}
	}
	e := p.suffixed()
	if p.isSym("=") {
		p.at++
		return &St{kind: SAssign, target: e, value: p.expr(0)}
	}
	if e.kind == ECall || e.kind == EMethod {
		return &St{kind: SDo, value: e}
	}
	fail(fmt.Sprintf("syntax error near token %d", p.at))
	return nil
}

func (p *Parser) args() []*Ex {
	p.expect("(")
	var out []*Ex
	for !p.isSym(")") {
		out = append(out, p.expr(0))
		if p.isSym(",") {
			p.at++
		}
	}
	p.expect(")")
	return out
}

func (p *Parser) suffixed() *Ex {
	var e *Ex
	if p.isSym("(") {
		p.at++
		e = p.expr(0)
		p.expect(")")
	} else {
		e = &Ex{kind: EVar, s: p.name()}
	}
	for {
		if p.isSym(".") {
			p.at++
			e = &Ex{kind: EIndex, a: e, c: &Ex{kind: EStr, s: p.name()}}
		} else if p.isSym("[") {
			p.at++
			k := p.expr(0)
			p.expect("]")
			e = &Ex{kind: EIndex, a: e, c: k}
		} else if p.isSym(":") {
			p.at++
			name := p.name()
			e = &Ex{kind: EMethod, a: e, s: name, args: p.args()}
		} else if p.isSym("(") {
			e = &Ex{kind: ECall, a: e, args: p.args()}
		} else {
			return e
		}
	}
}

func (p *Parser) primary() *Ex {
	t := p.toks[p.at]
	switch t.kind {
	case TNum:
		p.at++
		return &Ex{kind: ENum, n: t.n}
	case TStr:
		p.at++
		return &Ex{kind: EStr, s: t.s}
	}
	if p.isWord("nil") {
		p.at++
		return &Ex{kind: ENil}
	}
	if p.isWord("true") || p.isWord("false") {
		p.at++
		return &Ex{kind: EBool, b: t.s == "true"}
	}
	if p.isWord("function") {
		p.at++
		return &Ex{kind: EFunc, n: p.funcbody(false)}
	}
	if p.isWord("not") {
		p.at++
		return &Ex{kind: ENot, a: p.expr(7)}
	}
	if p.isSym("-") {
		p.at++
		return &Ex{kind: ENeg, a: p.expr(7)}
	}
	if p.isSym("#") {
		p.at++
		return &Ex{kind: ELen, a: p.expr(7)}
	}
	if p.isSym("{") {
		p.at++
		e := &Ex{kind: ECons}
		for !p.isSym("}") {
			if p.isSym("[") {
				p.at++
				e.keys = append(e.keys, p.expr(0))
				p.expect("]")
				p.expect("=")
				e.vals = append(e.vals, p.expr(0))
			} else {
				x := p.expr(0)
				if p.isSym("=") {
					p.at++
					if x.kind != EVar {
						fail(fmt.Sprintf("bad table key near token %d", p.at))
					}
					e.keys = append(e.keys, &Ex{kind: EStr, s: x.s})
					e.vals = append(e.vals, p.expr(0))
				} else {
					e.items = append(e.items, x)
				}
			}
			if p.isSym(",") || p.isSym(";") {
				p.at++
			}
		}
		p.at++
		return e
	}
	return p.suffixed()
}

func binaryPrec(op string) int {
	switch op {
	case "or":
		return 1
	case "and":
		return 2
	case "<", ">", "<=", ">=", "==", "~=":
		return 3
	case "..":
		return 4
	case "+", "-":
		return 5
	case "*", "/", "//", "%":
		return 6
	}
	return 0
}

func (p *Parser) expr(min int) *Ex {
	left := p.primary()
	for {
		t := p.toks[p.at]
		op := ""
		if t.kind == TSym || t.kind == TName {
			op = t.s
		}
		pr := binaryPrec(op)
		if pr == 0 || pr <= min {
			return left
		}
		p.at++
		next := pr
		if op == ".." {
			next = pr - 1
		}
		right := p.expr(next)
		switch op {
		case "and":
			left = &Ex{kind: EAnd, a: left, c: right}
		case "or":
			left = &Ex{kind: EOr, a: left, c: right}
		default:
			left = &Ex{kind: EBin, s: op, a: left, c: right}
		}
	}
}

type Interp struct {
	protos   []Proto
	envs     []Env
	tables   []Table
	closures []Closure
	out      []string
}

func typeName(v Val) string {
	return [...]string{"nil", "boolean", "number", "string", "table", "function", "function"}[v.kind]
}

func keyText(k Val) string {
	switch k.kind {
	case VNum:
		return "n" + strconv.Itoa(k.n)
	case VStr:
		return "s" + k.s
	case VBool:
		if k.b {
			return "b1"
		}
		return "b0"
	case VTab:
		return "t" + strconv.Itoa(k.n)
	case VFn:
		return "f" + strconv.Itoa(k.n)
	case VBuiltin:
		return "g" + k.s
	}
	fail("table index is nil")
	return ""
}

func truthy(v Val) bool {
	if v.kind == VNil {
		return false
	}
	if v.kind == VBool {
		return v.b
	}
	return true
}

func (it *Interp) newTable() Val {
	it.tables = append(it.tables, Table{hash: map[string]Val{}, meta: -1})
	return Tab(len(it.tables) - 1)
}

func (it *Interp) rawGet(id int, k Val) Val {
	t := &it.tables[id]
	if k.kind == VNum && k.n >= 1 && k.n <= len(t.arr) {
		return t.arr[k.n-1]
	}
	if v, ok := t.hash[keyText(k)]; ok {
		return v
	}
	return Nil
}

func (it *Interp) rawSet(id int, k Val, v Val) {
	t := &it.tables[id]
	if k.kind == VNum {
		if k.n >= 1 && k.n <= len(t.arr) {
			t.arr[k.n-1] = v
			return
		}
		if k.n == len(t.arr)+1 && v != Nil {
			t.arr = append(t.arr, v)
			return
		}
	}
	kt := keyText(k)
	if v == Nil {
		delete(t.hash, kt)
	} else {
		t.hash[kt] = v
	}
}

func (it *Interp) metaOf(v Val, event string) Val {
	if v.kind == VTab {
		m := it.tables[v.n].meta
		if m >= 0 {
			return it.rawGet(m, Str(event))
		}
	}
	return Nil
}

func (it *Interp) index(obj Val, k Val) Val {
	o := obj
	for i := 0; i < 100; i++ {
		if o.kind != VTab {
			fail("attempt to index a " + typeName(o) + " value")
		}
		v := it.rawGet(o.n, k)
		if v != Nil {
			return v
		}
		h := it.metaOf(o, "__index")
		switch h.kind {
		case VNil:
			return Nil
		case VTab:
			o = h
		default:
			return it.call(h, []Val{o, k})
		}
	}
	fail("'__index' chain too long")
	return Nil
}

func (it *Interp) setIndex(obj Val, k Val, v Val) {
	if obj.kind != VTab {
		fail("attempt to index a " + typeName(obj) + " value")
	}
	if it.rawGet(obj.n, k) == Nil {
		h := it.metaOf(obj, "__newindex")
		if h != Nil {
			it.call(h, []Val{obj, k, v})
			return
		}
	}
	it.rawSet(obj.n, k, v)
}

func (it *Interp) text(v Val) string {
	switch v.kind {
	case VNil:
		return "nil"
	case VBool:
		if v.b {
			return "true"
		}
		return "false"
	case VNum:
		return strconv.Itoa(v.n)
	case VStr:
		return v.s
	case VTab:
		h := it.metaOf(v, "__tostring")
		if h != Nil {
			return it.text(it.call(h, []Val{v}))
		}
		return "table: " + strconv.Itoa(v.n)
	case VFn:
		return "function: " + strconv.Itoa(v.n)
	}
	return "builtin: " + v.s
}

func (it *Interp) lookup(env int, name string) Val {
	for e := env; e >= 0; e = it.envs[e].parent {
		if v, ok := it.envs[e].vars[name]; ok {
			return v
		}
	}
	return Nil
}

func (it *Interp) assign(env int, name string, v Val) {
	for e := env; e >= 0; e = it.envs[e].parent {
		if _, ok := it.envs[e].vars[name]; ok {
			it.envs[e].vars[name] = v
			return
		}
		if it.envs[e].parent < 0 {
			it.envs[e].vars[name] = v
			return
		}
	}
}

func (it *Interp) call(f Val, args []Val) Val {
	switch f.kind {
	case VFn:
		c := it.closures[f.n]
		params := it.protos[c.proto].params
		vars := map[string]Val{}
		for i, p := range params {
			if i < len(args) {
				vars[p] = args[i]
			} else {
				vars[p] = Nil
			}
		}
		it.envs = append(it.envs, Env{vars, c.env})
		fl := it.exec(it.protos[c.proto].body, len(it.envs)-1)
		if fl.kind == FRet {
			return fl.v
		}
		return Nil
	case VBuiltin:
		return it.builtin(f.s, args)
	case VTab:
		h := it.metaOf(f, "__call")
		if h == Nil {
			fail("attempt to call a table value")
		}
		return it.call(h, append([]Val{f}, args...))
	}
	fail("attempt to call a " + typeName(f) + " value")
	return Nil
}

func (it *Interp) builtin(name string, args []Val) Val {
	a, b := Nil, Nil
	if len(args) > 0 {
		a = args[0]
	}
	if len(args) > 1 {
		b = args[1]
	}
	switch name {
	case "print":
		var parts []string
		for _, v := range args {
			parts = append(parts, it.text(v))
		}
		it.out = append(it.out, strings.Join(parts, "\t"))
		return Nil
	case "setmetatable":
		if a.kind == VTab {
			if b.kind == VTab {
				it.tables[a.n].meta = b.n
			} else {
				it.tables[a.n].meta = -1
			}
			return a
		}
		fail("bad argument #1 to 'setmetatable' (table expected, got " + typeName(a) + ")")
	case "getmetatable":
		if a.kind == VTab && it.tables[a.n].meta >= 0 {
			return Tab(it.tables[a.n].meta)
		}
		return Nil
	case "tostring":
		return Str(it.text(a))
	case "type":
		return Str(typeName(a))
	case "rawget":
		if a.kind == VTab {
			return it.rawGet(a.n, b)
		}
		fail("bad argument #1 to 'rawget' (table expected, got " + typeName(a) + ")")
	case "error":
		fail(it.text(a))
	}
	fail("no builtin '" + name + "'")
	return Nil
}

func scalar(v Val) bool { return v.kind == VNum || v.kind == VStr }

func (it *Interp) arith(op string, a, b Val) Val {
	if a.kind == VNum && b.kind == VNum {
		x, y := a.n, b.n
		switch op {
		case "+":
			return Num(x + y)
		case "-":
			return Num(x - y)
		case "*":
			return Num(x * y)
		case "<":
			return Bool(x < y)
		case "<=":
			return Bool(x <= y)
		case ">":
			return Bool(x > y)
		case ">=":
			return Bool(x >= y)
		}
		if y == 0 {
			fail("attempt to perform 'n" + op + "0'")
		}
		q := x / y
		if x%y != 0 && (x < 0) != (y < 0) {
			q--
		}
		if op == "%" {
			return Num(x - q*y)
		}
		return Num(q)
	}
	if op == ".." && scalar(a) && scalar(b) {
		return Str(it.text(a) + it.text(b))
	}
	if (op == "<" || op == "<=" || op == ">" || op == ">=") && a.kind == VStr && b.kind == VStr {
		sa, sb := a.s, b.s
		switch op {
		case "<":
			return Bool(sa < sb)
		case "<=":
			return Bool(sa <= sb)
		case ">":
			return Bool(sa > sb)
		}
		return Bool(sa >= sb)
	}
	swap := op == ">" || op == ">="
	event := map[string]string{"+": "__add", "-": "__sub", "*": "__mul", "..": "__concat", "<": "__lt", ">": "__lt", "<=": "__le", ">=": "__le"}[op]
	l, r := a, b
	if swap {
		l, r = b, a
	}
	h := it.metaOf(l, event)
	if h == Nil {
		h = it.metaOf(r, event)
	}
	if h == Nil {
		bad := a
		if a.kind == VNum || (op == ".." && a.kind == VStr) {
			bad = b
		}
		verb := "perform arithmetic on"
		if op == ".." {
			verb = "concatenate"
		} else if event == "__lt" || event == "__le" {
			verb = "compare"
		}
		fail("attempt to " + verb + " a " + typeName(bad) + " value")
	}
	v := it.call(h, []Val{l, r})
	if event == "__lt" || event == "__le" {
		return Bool(truthy(v))
	}
	return v
}

func (it *Interp) equal(a, b Val) bool {
	if a == b {
		return true
	}
	if a.kind == VTab && b.kind == VTab {
		h := it.metaOf(a, "__eq")
		if h != Nil {
			return truthy(it.call(h, []Val{a, b}))
		}
	}
	return false
}

func (it *Interp) eval(e *Ex, env int) Val {
	switch e.kind {
	case ENil:
		return Nil
	case EBool:
		return Bool(e.b)
	case ENum:
		return Num(e.n)
	case EStr:
		return Str(e.s)
	case EVar:
		return it.lookup(env, e.s)
	case EIndex:
		ov := it.eval(e.a, env)
		return it.index(ov, it.eval(e.c, env))
	case ECall:
		fv := it.eval(e.a, env)
		var vs []Val
		for _, a := range e.args {
			vs = append(vs, it.eval(a, env))
		}
		if fv == Nil {
			what := ""
			if e.a.kind == EVar {
				what = " (global '" + e.a.s + "')"
			} else if e.a.kind == EIndex && e.a.c.kind == EStr {
				what = " (field '" + e.a.c.s + "')"
			}
			fail("attempt to call a nil value" + what)
		}
		return it.call(fv, vs)
	case EMethod:
		ov := it.eval(e.a, env)
		fv := it.index(ov, Str(e.s))
		vs := []Val{ov}
		for _, a := range e.args {
			vs = append(vs, it.eval(a, env))
		}
		if fv == Nil {
			fail("attempt to call a nil value (method '" + e.s + "')")
		}
		return it.call(fv, vs)
	case EFunc:
		it.closures = append(it.closures, Closure{e.n, env})
		return Fn(len(it.closures) - 1)
	case EBin:
		av := it.eval(e.a, env)
		bv := it.eval(e.c, env)
		if e.s == "==" {
			return Bool(it.equal(av, bv))
		}
		if e.s == "~=" {
			return Bool(!it.equal(av, bv))
		}
		return it.arith(e.s, av, bv)
	case EAnd:
		av := it.eval(e.a, env)
		if truthy(av) {
			return it.eval(e.c, env)
		}
		return av
	case EOr:
		av := it.eval(e.a, env)
		if truthy(av) {
			return av
		}
		return it.eval(e.c, env)
	case ENot:
		return Bool(!truthy(it.eval(e.a, env)))
	case ENeg:
		return it.arith("-", Num(0), it.eval(e.a, env))
	case ELen:
		av := it.eval(e.a, env)
		switch av.kind {
		case VTab:
			return Num(len(it.tables[av.n].arr))
		case VStr:
			return Num(len([]rune(av.s)))
		}
		fail("attempt to get length of a " + typeName(av) + " value")
	case ECons:
		t := it.newTable()
		for i, x := range e.items {
			it.setIndex(t, Num(i+1), it.eval(x, env))
		}
		for i, k := range e.keys {
			kv := it.eval(k, env)
			it.setIndex(t, kv, it.eval(e.vals[i], env))
		}
		return t
	}
	return Nil
}

func (it *Interp) scope(env int) int {
	it.envs = append(it.envs, Env{map[string]Val{}, env})
	return len(it.envs) - 1
}

func (it *Interp) exec(body []*St, env int) Flow {
	for _, s := range body {
		switch s.kind {
		case SLocal:
			v := it.eval(s.value, env)
			it.envs[env].vars[s.name] = v
		case SAssign:
			v := it.eval(s.value, env)
			switch s.target.kind {
			case EVar:
				it.assign(env, s.target.s, v)
			case EIndex:
				ov := it.eval(s.target.a, env)
				kv := it.eval(s.target.c, env)
				it.setIndex(ov, kv, v)
			default:
				fail("cannot assign")
			}
		case SDo:
			it.eval(s.value, env)
		case SIf:
			taken := false
			for i, c := range s.conds {
				if truthy(it.eval(c, env)) {
					f := it.exec(s.blocks[i], it.scope(env))
					if f.kind != FNormal {
						return f
					}
					taken = true
					break
				}
			}
			if !taken && len(s.other) > 0 {
				f := it.exec(s.other, it.scope(env))
				if f.kind != FNormal {
					return f
				}
			}
		case SWhile:
			for truthy(it.eval(s.value, env)) {
				f := it.exec(s.body, it.scope(env))
				if f.kind == FBrk {
					break
				}
				if f.kind != FNormal {
					return f
				}
			}
		case SFor:
			lv := it.eval(s.lo, env)
			hv := it.eval(s.hi, env)
			if lv.kind != VNum {
				fail("'for' initial value must be a number")
			}
			if hv.kind != VNum {
				fail("'for' limit must be a number")
			}
			for i := lv.n; i <= hv.n; i++ {
				it.envs = append(it.envs, Env{map[string]Val{s.name: Num(i)}, env})
				f := it.exec(s.body, len(it.envs)-1)
				if f.kind == FBrk {
					break
				}
				if f.kind != FNormal {
					return f
				}
			}
		case SReturn:
			return Flow{FRet, it.eval(s.value, env)}
		case SBreak:
			return Flow{FBrk, Nil}
		}
	}
	return Flow{FNormal, Nil}
}

func run(src string) (out []string) {
	var p *Parser
	stage := "lex error: "
	var it *Interp
	defer func() {
		if r := recover(); r != nil {
			e, ok := r.(*LuaError)
			if !ok {
				panic(r)
			}
			if it == nil {
				out = []string{stage + e.msg}
				return
			}
			it.out = append(it.out, "error: "+e.msg)
			out = append(it.out, fmt.Sprintf("(%d environments, %d tables, %d closures)", len(it.envs), len(it.tables), len(it.closures)))
		}
	}()
	toks := lex(src)
	stage = "parse error: "
	p = &Parser{toks: toks}
	body := p.block()
	if p.toks[p.at].kind != TEnd {
		fail(fmt.Sprintf("expected end of input near token %d", p.at))
	}
	it = &Interp{protos: p.protos, envs: []Env{{map[string]Val{}, -1}}}
	for _, name := range []string{"print", "setmetatable", "getmetatable", "tostring", "type", "rawget", "error"} {
		it.envs[0].vars[name] = Val{kind: VBuiltin, s: name}
	}
	it.exec(body, 0)
	return append(it.out, fmt.Sprintf("(%d environments, %d tables, %d closures)", len(it.envs), len(it.tables), len(it.closures)))
}

func sizeArg(d int) int {
	if len(os.Args) < 2 {
		return d
	}
	if v, err := strconv.Atoi(os.Args[1]); err == nil {
		return v
	}
	return d
}

func main() {
	n := sizeArg(24)
	script := `-- vectors with operators
local Vec = {}
Vec.__index = Vec
function Vec.new(x, y) return setmetatable({x = x, y = y}, Vec) end
Vec.__add = function(a, b) return Vec.new(a.x + b.x, a.y + b.y) end
Vec.__sub = function(a, b) return Vec.new(a.x - b.x, a.y - b.y) end
Vec.__eq = function(a, b) return a.x == b.x and a.y == b.y end
Vec.__lt = function(a, b) return a:dot(a) < b:dot(b) end
Vec.__le = function(a, b) return not (b < a) end
Vec.__tostring = function(v) return '(' .. v.x .. ', ' .. v.y .. ')' end
function Vec:dot(o) return self.x * o.x + self.y * o.y end
local acc = Vec.new(0, 0)
for i = 1, SIZE * 40 do
  acc = acc + Vec.new(i % 7, 0 - i % 5)
end
print('sum', acc, acc == Vec.new(acc.x, acc.y), Vec.new(1, 1) < Vec.new(2, 0), Vec.new(3, 4) >= Vec.new(5, 0))

-- classes with inheritance through __index chains
local Animal = {}
Animal.__index = Animal
function Animal.new(name, legs)
  local a = setmetatable({}, Animal)
  a.name = name
  a.legs = legs
  return a
end
function Animal:describe() return self.name .. ' has ' .. self.legs .. ' legs' end
function Animal:legs2() return self.legs * 2 end
local Bird = setmetatable({}, {__index = Animal})
Bird.__index = Bird
function Bird.new(name) return setmetatable(Animal.new(name, 2), Bird) end
function Bird:describe() return Animal.describe(self) .. ' and flies' end
local zoo = {Animal.new('cat', 4), Bird.new('owl'), Animal.new('ant', 6), Bird.new('emu')}
local legs = 0
for i = 1, #zoo do
  print(zoo[i]:describe())
  legs = legs + zoo[i]:legs2()
end
print('legs doubled', legs, getmetatable(zoo[2]) == Bird, rawget(zoo[2], 'describe'))

-- closures that share and keep their state
function counter(step)
  local n = 0
  return function() n = n + step return n end
end
local c1 = counter(1)
local c3 = counter(3)
local total = 0
for i = 1, SIZE * 200 do total = total + c1() + c3() end
print('counters', c1(), c3(), total)

-- memo by __index, logging by __newindex, a callable table
local squares = setmetatable({}, {__index = function(t, k)
  local v = k * k
  rawset_count = (rawset_count or 0) + 1
  t[k] = v
  return v
end})
local s = 0
for r = 1, SIZE do
  for k = 1, 300 do s = s + squares[k % 97] end
end
print('squares', s, rawset_count)
local log = {}
local guarded = setmetatable({}, {__newindex = function(t, k, v) log[#log + 1] = k .. '=' .. tostring(v) end})
guarded.a = 1
guarded.b = true
print('newindex', #log, log[1], log[2], guarded.a)
local adder = setmetatable({base = 10}, {__call = function(self, x) return self.base + x end})
print('call', adder(5), type(adder), type(print), type(nil))

-- a sieve over the array part, and recursion
function sieve(n)
  local is = {}
  for i = 1, n do is[i] = true end
  is[1] = false
  for i = 2, n do
    if i * i > n then break end
    if is[i] then
      local j = i * i
      while j <= n do is[j] = false j = j + i end
    end
  end
  local c = 0
  for i = 1, n do if is[i] then c = c + 1 end end
  return c
end
print('primes', sieve(SIZE * 1000))
function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
print('fib', fib(SIZE))
local words = {}
for i = 1, 12 do words[#words + 1] = 'w' .. (i * 37) % 11 end
local line = ''
for i = 1, #words do
  if words[i] < 'w5' then line = line .. words[i] .. ' ' end
end
print('words', line, -7 // 2, -7 % 3, 7 // -2)
`
	for _, line := range run(strings.ReplaceAll(script, "SIZE", strconv.Itoa(n))) {
		fmt.Println(line)
	}
	for _, bad := range []string{"local t = {} t.x.y = 1", "local v = {} v:nope()", "print(1 + {})", "print('a' .. nil)", "undefined_fn(1)", "local t = setmetatable({}, {__index = function(t, k) return k .. '!' end}) print(t.hi, t[3]) error('stopped ' .. t.x)", "for i = 1, 'x' do end", "local s = 'open", "if true then print(1)", "x = = 2"} {
		fmt.Println("== " + bad)
		for _, line := range run(bad) {
			fmt.Println(line)
		}
	}
}
