package main

import (
	"fmt"
	"hash/crc32"
	"sort"
	"strconv"
	"strings"
)

// An ordered JSON value, as the filters need member order kept.
type J struct {
	kind string // null bool number string array object
	b    bool
	n    float64
	s    string
	arr  []*J
	keys []string
	vals []*J
}

var jnull = &J{kind: "null"}

func jbool(b bool) *J     { return &J{kind: "bool", b: b} }
func jnum(n float64) *J   { return &J{kind: "number", n: n} }
func jstr(s string) *J    { return &J{kind: "string", s: s} }
func jarr(xs []*J) *J     { return &J{kind: "array", arr: xs} }
func (v *J) get(k string) *J {
	for i, key := range v.keys {
		if key == k {
			return v.vals[i]
		}
	}
	return jnull
}

func (v *J) text(sb *strings.Builder) {
	switch v.kind {
	case "null":
		sb.WriteString("null")
	case "bool":
		sb.WriteString(strconv.FormatBool(v.b))
	case "number":
		sb.WriteString(strconv.FormatFloat(v.n, 'f', -1, 64))
	case "string":
		sb.WriteString(strconv.Quote(v.s))
	case "array":
		sb.WriteByte('[')
		for i, x := range v.arr {
			if i > 0 {
				sb.WriteByte(',')
			}
			x.text(sb)
		}
		sb.WriteByte(']')
	case "object":
		sb.WriteByte('{')
		for i, k := range v.keys {
			if i > 0 {
				sb.WriteByte(',')
			}
			sb.WriteString(strconv.Quote(k))
			sb.WriteByte(':')
			v.vals[i].text(sb)
		}
		sb.WriteByte('}')
	}
}

func (v *J) String() string {
	var sb strings.Builder
	v.text(&sb)
	return sb.String()
}

type jp struct {
	s string
	i int
}

func (p *jp) ws() {
	for p.i < len(p.s) && (p.s[p.i] == ' ' || p.s[p.i] == '\n') {
		p.i++
	}
}

func (p *jp) value() *J {
	p.ws()
	c := p.s[p.i]
	switch {
	case c == '{':
		p.i++
		o := &J{kind: "object"}
		p.ws()
		if p.s[p.i] == '}' {
			p.i++
			return o
		}
		for {
			p.ws()
			k := p.value().s
			p.ws()
			p.i++ // ':'
			o.keys = append(o.keys, k)
			o.vals = append(o.vals, p.value())
			p.ws()
			if p.s[p.i] == ',' {
				p.i++
				continue
			}
			p.i++
			return o
		}
	case c == '[':
		p.i++
		a := &J{kind: "array"}
		p.ws()
		if p.s[p.i] == ']' {
			p.i++
			return a
		}
		for {
			a.arr = append(a.arr, p.value())
			p.ws()
			if p.s[p.i] == ',' {
				p.i++
				continue
			}
			p.i++
			return a
		}
	case c == '"':
		j := strings.IndexByte(p.s[p.i+1:], '"')
		v := jstr(p.s[p.i+1 : p.i+1+j])
		p.i += j + 2
		return v
	case c == 'n':
		p.i += 4
		return jnull
	case c == 't':
		p.i += 4
		return jbool(true)
	case c == 'f':
		p.i += 5
		return jbool(false)
	}
	start := p.i
	for p.i < len(p.s) && strings.IndexByte("-0123456789.eE+", p.s[p.i]) >= 0 {
		p.i++
	}
	f, _ := strconv.ParseFloat(p.s[start:p.i], 64)
	return jnum(f)
}

type QueryError struct {
	col int
	msg string
}

const (
	qIdentity = iota
	qField
	qIndex
	qEach
	qPipe
	qComma
	qLit
	qCmp
	qArith
	qLogic
	qSelect
	qCollect
	qMap
	qCall
)

type Q struct {
	kind int
	name string // field, op, call
	n    int
	lit  *J
	both bool
	a, b *Q
}

type Tok struct {
	kind, text string
	col        int
}

type Parser struct {
	toks []Tok
	at   int
}

func isAlpha(c rune) bool { return c >= 'a' && c <= 'z' || c >= 'A' && c <= 'Z' }
func isDigit(c rune) bool { return c >= '0' && c <= '9' }

func lex(src string) ([]Tok, *QueryError) {
	cs := []rune(src)
	var out []Tok
	i := 0
	for i < len(cs) {
		c := cs[i]
		col := i + 1
		if c == ' ' {
			i++
			continue
		}
		if c == '.' && i+1 < len(cs) && isAlpha(cs[i+1]) {
			i++
			start := i
			for i < len(cs) && (isAlpha(cs[i]) || isDigit(cs[i]) || cs[i] == '_') {
				i++
			}
			out = append(out, Tok{"field", string(cs[start:i]), col})
		} else if isAlpha(c) {
			start := i
			for i < len(cs) && (isAlpha(cs[i]) || cs[i] == '_') {
				i++
			}
			out = append(out, Tok{"word", string(cs[start:i]), col})
		} else if isDigit(c) {
			start := i
			for i < len(cs) && (isDigit(cs[i]) || cs[i] == '.') {
				i++
			}
			out = append(out, Tok{"num", string(cs[start:i]), col})
		} else if c == '"' {
			i++
			start := i
			for i < len(cs) && cs[i] != '"' {
				i++
			}
			if i == len(cs) {
				return nil, &QueryError{col, "the string is never closed"}
			}
			out = append(out, Tok{"str", string(cs[start:i]), col})
			i++
		} else if i+1 < len(cs) && (string(cs[i:i+2]) == "==" || string(cs[i:i+2]) == "!=" || string(cs[i:i+2]) == "<=" || string(cs[i:i+2]) == ">=") {
			out = append(out, Tok{"op", string(cs[i : i+2]), col})
			i += 2
		} else if strings.ContainsRune(".[]|,()<>+-*", c) {
			out = append(out, Tok{"op", string(c), col})
			i++
		} else {
			return nil, &QueryError{col, fmt.Sprintf("unexpected `%c`", c)}
		}
	}
	out = append(out, Tok{"end", "", len(cs) + 1})
	return out, nil
}

func (p *Parser) peek() Tok { return p.toks[p.at] }
func (p *Parser) is(text string) bool {
	t := p.toks[p.at]
	return (t.kind == "op" || t.kind == "word") && t.text == text
}

func found(t Tok) string {
	if t.kind == "end" {
		return "the end"
	}
	return "`" + t.text + "`"
}

func (p *Parser) expect(text string) *QueryError {
	if !p.is(text) {
		t := p.peek()
		return &QueryError{t.col, "expected `" + text + "`, found " + found(t)}
	}
	p.at++
	return nil
}

func (p *Parser) pipe() (*Q, *QueryError) {
	left, err := p.comma()
	if err != nil {
		return nil, err
	}
	for p.is("|") {
		p.at++
		r, err := p.comma()
		if err != nil {
			return nil, err
		}
		left = &Q{kind: qPipe, a: left, b: r}
	}
	return left, nil
}

func (p *Parser) comma() (*Q, *QueryError) {
	left, err := p.logic()
	if err != nil {
		return nil, err
	}
	for p.is(",") {
		p.at++
		r, err := p.logic()
		if err != nil {
			return nil, err
		}
		left = &Q{kind: qComma, a: left, b: r}
	}
	return left, nil
}

func (p *Parser) logic() (*Q, *QueryError) {
	left, err := p.compare()
	if err != nil {
		return nil, err
	}
	for p.is("and") || p.is("or") {
		both := p.is("and")
		p.at++
		r, err := p.compare()
		if err != nil {
			return nil, err
		}
		left = &Q{kind: qLogic, both: both, a: left, b: r}
	}
	return left, nil
}

func (p *Parser) compare() (*Q, *QueryError) {
	left, err := p.additive()
	if err != nil {
		return nil, err
	}
	for _, op := range []string{"==", "!=", "<=", ">=", "<", ">"} {
		if p.is(op) {
			p.at++
			r, err := p.additive()
			if err != nil {
				return nil, err
			}
			return &Q{kind: qCmp, name: op, a: left, b: r}, nil
		}
	}
	return left, nil
}

func (p *Parser) additive() (*Q, *QueryError) {
	left, err := p.product()
	if err != nil {
		return nil, err
	}
	for p.is("+") || p.is("-") {
		op := p.peek().text
		p.at++
		r, err := p.product()
		if err != nil {
			return nil, err
		}
		left = &Q{kind: qArith, name: op, a: left, b: r}
	}
	return left, nil
}

func (p *Parser) product() (*Q, *QueryError) {
	left, err := p.postfix()
	if err != nil {
		return nil, err
	}
	for p.is("*") {
		p.at++
		r, err := p.postfix()
		if err != nil {
			return nil, err
		}
		left = &Q{kind: qArith, name: "*", a: left, b: r}
	}
	return left, nil
}

func (p *Parser) postfix() (*Q, *QueryError) {
	q, err := p.primary()
	if err != nil {
		return nil, err
	}
	for {
		t := p.peek()
		if t.kind == "field" {
			p.at++
			q = &Q{kind: qPipe, a: q, b: &Q{kind: qField, name: t.text}}
		} else if p.is("[") {
			p.at++
			if p.is("]") {
				p.at++
				q = &Q{kind: qPipe, a: q, b: &Q{kind: qEach}}
			} else {
				n := p.peek()
				k, e := strconv.Atoi(n.text)
				if e != nil || n.kind != "num" {
					return nil, &QueryError{n.col, "expected an index or `]`"}
				}
				p.at++
				if err := p.expect("]"); err != nil {
					return nil, err
				}
				q = &Q{kind: qPipe, a: q, b: &Q{kind: qIndex, n: k}}
			}
		} else {
			break
		}
	}
	return q, nil
}

func (p *Parser) primary() (*Q, *QueryError) {
	t := p.peek()
	p.at++
	switch t.kind {
	case "field":
		return &Q{kind: qField, name: t.text}, nil
	case "num":
		f, e := strconv.ParseFloat(t.text, 64)
		if e != nil {
			return nil, &QueryError{t.col, "bad number `" + t.text + "`"}
		}
		return &Q{kind: qLit, lit: jnum(f)}, nil
	case "str":
		return &Q{kind: qLit, lit: jstr(t.text)}, nil
	case "word":
		switch t.text {
		case "select", "map":
			if err := p.expect("("); err != nil {
				return nil, err
			}
			c, err := p.pipe()
			if err != nil {
				return nil, err
			}
			if err := p.expect(")"); err != nil {
				return nil, err
			}
			if t.text == "select" {
				return &Q{kind: qSelect, a: c}, nil
			}
			return &Q{kind: qMap, a: c}, nil
		case "length", "keys", "add", "not":
			return &Q{kind: qCall, name: t.text}, nil
		}
		return nil, &QueryError{t.col, "unknown function `" + t.text + "`"}
	case "op":
		switch t.text {
		case ".":
			return &Q{kind: qIdentity}, nil
		case "(", "[":
			q, err := p.pipe()
			if err != nil {
				return nil, err
			}
			close := ")"
			if t.text == "[" {
				close = "]"
			}
			if err := p.expect(close); err != nil {
				return nil, err
			}
			if t.text == "[" {
				return &Q{kind: qCollect, a: q}, nil
			}
			return q, nil
		}
	}
	return nil, &QueryError{t.col, "expected a filter, found " + found(t)}
}

func compile(src string) (*Q, *QueryError) {
	toks, err := lex(src)
	if err != nil {
		return nil, err
	}
	p := &Parser{toks, 0}
	q, err := p.pipe()
	if err != nil {
		return nil, err
	}
	if p.peek().kind != "end" {
		return nil, &QueryError{p.peek().col, "unexpected `" + p.peek().text + "`"}
	}
	return q, nil
}

// A result: a value, or an error's message.
type Res struct {
	v   *J
	err string
}

func truthy(v *J) bool {
	switch v.kind {
	case "null":
		return false
	case "bool":
		return v.b
	}
	return true
}

func compareJ(op string, a, b *J) Res {
	if op == "==" {
		return Res{v: jbool(a.String() == b.String())}
	}
	if op == "!=" {
		return Res{v: jbool(a.String() != b.String())}
	}
	order := 0
	fail := Res{err: "cannot compare " + a.kind + " with " + b.kind}
	if a.kind == "number" {
		if b.kind != "number" {
			return fail
		}
		if a.n < b.n {
			order = -1
		} else if a.n > b.n {
			order = 1
		}
	} else if a.kind == "string" {
		if b.kind != "string" {
			return fail
		}
		if a.s < b.s {
			order = -1
		} else if a.s > b.s {
			order = 1
		}
	} else {
		return fail
	}
	var holds bool
	switch op {
	case "<":
		holds = order < 0
	case "<=":
		holds = order <= 0
	case ">":
		holds = order > 0
	default:
		holds = order >= 0
	}
	return Res{v: jbool(holds)}
}

func arith(op string, a, b *J) Res {
	if a.kind == "number" && b.kind == "number" {
		switch op {
		case "+":
			return Res{v: jnum(a.n + b.n)}
		case "-":
			return Res{v: jnum(a.n - b.n)}
		}
		return Res{v: jnum(a.n * b.n)}
	}
	if op == "+" {
		if a.kind == "string" && b.kind == "string" {
			return Res{v: jstr(a.s + b.s)}
		}
		if a.kind == "array" && b.kind == "array" {
			xs := append(append([]*J{}, a.arr...), b.arr...)
			return Res{v: jarr(xs)}
		}
		if a.kind == "null" {
			return Res{v: b}
		}
	}
	return Res{err: "cannot " + op + " " + a.kind + " and " + b.kind}
}

func call(name string, v *J) Res {
	switch name {
	case "length":
		switch v.kind {
		case "array":
			return Res{v: jnum(float64(len(v.arr)))}
		case "object":
			return Res{v: jnum(float64(len(v.keys)))}
		case "string":
			return Res{v: jnum(float64(len([]rune(v.s))))}
		case "null":
			return Res{v: jnum(0)}
		}
		return Res{err: v.kind + " has no length"}
	case "keys":
		if v.kind != "object" {
			return Res{err: v.kind + " has no keys"}
		}
		ks := append([]string{}, v.keys...)
		sort.Strings(ks)
		out := make([]*J, len(ks))
		for i, k := range ks {
			out[i] = jstr(k)
		}
		return Res{v: jarr(out)}
	case "add":
		if v.kind != "array" {
			return Res{err: "cannot add up " + v.kind}
		}
		acc := jnull
		for _, x := range v.arr {
			r := arith("+", acc, x)
			if r.v == nil {
				return r
			}
			acc = r.v
		}
		return Res{v: acc}
	}
	return Res{v: jbool(!truthy(v))}
}

// eval calls out for each output and stops when it returns false; it
// returns false once the consumer has stopped.
func eval(q *Q, v *J, out func(Res) bool) bool {
	switch q.kind {
	case qIdentity:
		return out(Res{v: v})
	case qField:
		switch v.kind {
		case "object":
			return out(Res{v: v.get(q.name)})
		case "null":
			return out(Res{v: jnull})
		}
		return out(Res{err: "cannot index " + v.kind + " with \"" + q.name + "\""})
	case qIndex:
		switch v.kind {
		case "array":
			n := q.n
			if n < 0 {
				n += len(v.arr)
			}
			if n >= 0 && n < len(v.arr) {
				return out(Res{v: v.arr[n]})
			}
			return out(Res{v: jnull})
		case "null":
			return out(Res{v: jnull})
		}
		return out(Res{err: "cannot index " + v.kind + " with a number"})
	case qEach:
		switch v.kind {
		case "array":
			for _, x := range v.arr {
				if !out(Res{v: x}) {
					return false
				}
			}
			return true
		case "object":
			for _, x := range v.vals {
				if !out(Res{v: x}) {
					return false
				}
			}
			return true
		}
		return out(Res{err: "cannot iterate over " + v.kind})
	case qPipe:
		stopped := false
		eval(q.a, v, func(r Res) bool {
			if r.v == nil {
				out(r)
				stopped = true
				return false
			}
			failed := false
			ok := eval(q.b, r.v, func(s Res) bool {
				if !out(s) {
					return false
				}
				if s.v == nil {
					failed = true
					return false
				}
				return true
			})
			if !ok && !failed {
				stopped = true
				return false
			}
			if failed {
				stopped = true
				return false
			}
			return true
		})
		return !stopped
	case qComma:
		failed := false
		ok := eval(q.a, v, func(r Res) bool {
			if !out(r) {
				return false
			}
			if r.v == nil {
				failed = true
				return false
			}
			return true
		})
		if failed || !ok {
			return false
		}
		return eval(q.b, v, out)
	case qLit:
		return out(Res{v: q.lit})
	case qCmp, qArith:
		stopped := false
		eval(q.a, v, func(ra Res) bool {
			if ra.v == nil {
				out(ra)
				stopped = true
				return false
			}
			inner := eval(q.b, v, func(rb Res) bool {
				if rb.v == nil {
					out(rb)
					stopped = true
					return false
				}
				if q.kind == qCmp {
					if !out(compareJ(q.name, ra.v, rb.v)) {
						stopped = true
						return false
					}
				} else if !out(arith(q.name, ra.v, rb.v)) {
					stopped = true
					return false
				}
				return true
			})
			return inner && !stopped
		})
		return !stopped
	case qLogic:
		stopped := false
		eval(q.a, v, func(ra Res) bool {
			if ra.v == nil {
				out(ra)
				stopped = true
				return false
			}
			x := truthy(ra.v)
			if q.both && !x {
				if !out(Res{v: jbool(false)}) {
					stopped = true
					return false
				}
				return true
			}
			if !q.both && x {
				if !out(Res{v: jbool(true)}) {
					stopped = true
					return false
				}
				return true
			}
			inner := eval(q.b, v, func(rb Res) bool {
				if rb.v == nil {
					out(rb)
					stopped = true
					return false
				}
				if !out(Res{v: jbool(truthy(rb.v))}) {
					stopped = true
					return false
				}
				return true
			})
			return inner && !stopped
		})
		return !stopped
	case qSelect:
		stopped := false
		eval(q.a, v, func(r Res) bool {
			if r.v == nil {
				out(r)
				stopped = true
				return false
			}
			if truthy(r.v) && !out(Res{v: v}) {
				stopped = true
				return false
			}
			return true
		})
		return !stopped
	case qCollect:
		var items []*J
		var fail *Res
		eval(q.a, v, func(r Res) bool {
			if r.v == nil {
				fail = &r
				return false
			}
			items = append(items, r.v)
			return true
		})
		if fail != nil {
			out(*fail)
			return false
		}
		return out(Res{v: jarr(items)})
	case qMap:
		return eval(&Q{kind: qCollect, a: &Q{kind: qPipe, a: &Q{kind: qEach}, b: q.a}}, v, out)
	}
	return out(call(q.name, v))
}

func document(n, r int) string {
	names := []string{"pen", "ink", "pad", "clip", "tape", "glue"}
	var items []string
	for k := 0; k < r%4+1; k++ {
		name := names[(r/7+k*5)%len(names)]
		frac := 0
		if k%2 == 0 {
			frac = 5
		}
		items = append(items, fmt.Sprintf("{\"name\": \"%s\", \"qty\": %d, \"price\": %d.%d}", name, (r/3+k)%6, (r/11+k*3)%20, frac))
	}
	tags := "[\"gift\", \"x\"]"
	if r%3 == 0 {
		tags = "[\"x\", \"rush\"]"
	}
	tier := fmt.Sprintf("\"t%d\"", r%3)
	if r%5 == 0 {
		tier = "null"
	}
	return fmt.Sprintf("{\"id\": %d, \"customer\": {\"name\": \"c%d\", \"tier\": %s}, \"tags\": %s, \"items\": [%s]}", n, r%97, tier, tags, strings.Join(items, ", "))
}

func main() {
	sources := []string{".id", ".items[] | select(.qty > 2) | .name", "[.items[] | .price * .qty] | add", ".customer.name, .customer.tier", ".items | length", ".items[0].name", "[.tags[] | select(. != \"x\")]", ".customer | keys", ".items[] | .name + \"!\"", ".missing.deeper", ".id.x", ".items[", "select(.a > )", ".items | map(select(.price >= 10 and .qty > 0)) | length", "[.items[] | .qty] | add > 8 or .id < 3", ".tags + [.id] | length", ".customer.tier | not", ".items[] | .name * 2", "frob(.)"}
	type filter struct {
		src string
		q   *Q
	}
	var filters []filter
	for _, s := range sources {
		q, e := compile(s)
		if e != nil {
			fmt.Printf("%s\n  column %d: %s\n", s, e.col, e.msg)
			continue
		}
		filters = append(filters, filter{s, q})
	}
	seed := 99991
	outputs := 0
	failures := map[string]int{}
	var crc uint32
	for n := 0; n < 50000; n++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		p := &jp{document(n, seed/256), 0}
		doc := p.value()
		for _, f := range filters {
			var texts []string
			eval(f.q, doc, func(r Res) bool {
				if r.v != nil {
					outputs++
					texts = append(texts, r.v.String())
				} else {
					failures[r.err]++
					texts = append(texts, "error: "+r.err)
				}
				return true
			})
			line := strings.Join(texts, " ")
			crc ^= crc32.ChecksumIEEE([]byte(fmt.Sprintf("%d %s %s", n, f.src, line)))
			if n%10000 == 0 {
				fmt.Printf("%d %s => %s\n", n, f.src, line)
			}
		}
	}
	fmt.Printf("%d filters, %d outputs, crc %d\n", len(filters), outputs, crc)
	keys := make([]string, 0, len(failures))
	for k := range failures {
		keys = append(keys, k)
	}
	sort.Strings(keys)
	for _, k := range keys {
		fmt.Printf("%6d %s\n", failures[k], k)
	}
}
