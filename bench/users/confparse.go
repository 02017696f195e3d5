// A tokenizer and recursive-descent parser for a small config language over
// a generated file of 540k lines: blocks with names, nested blocks, `key =
// value` entries whose values are integer expressions (+ - * / and
// parentheses), floats, strings, booleans and lists; the tree is then walked.
package main

import (
	"fmt"
	"sort"
	"strconv"
	"strings"
)

const (
	tIdent = iota
	tStr
	tInt
	tFloat
	tSym
	tNewline
	tEOF
)

type Token struct {
	kind int
	text string
	n    int
	f    float64
	line int
}

func tokenize(src string) []Token {
	toks := []Token{}
	line := 1
	i := 0
	for i < len(src) {
		c := src[i]
		switch {
		case c == ' ' || c == '\t' || c == '\r':
			i++
		case c == '\n':
			toks = append(toks, Token{kind: tNewline, line: line})
			line++
			i++
		case c == '#':
			for i < len(src) && src[i] != '\n' {
				i++
			}
		case c == '"':
			j := i + 1
			for j < len(src) && src[j] != '"' {
				j++
			}
			toks = append(toks, Token{kind: tStr, text: src[i+1 : j], line: line})
			i = j + 1
		case c >= '0' && c <= '9':
			j := i
			isFloat := false
			for j < len(src) && (src[j] >= '0' && src[j] <= '9' || src[j] == '.') {
				if src[j] == '.' {
					isFloat = true
				}
				j++
			}
			if isFloat {
				f, _ := strconv.ParseFloat(src[i:j], 64)
				toks = append(toks, Token{kind: tFloat, f: f, line: line})
			} else {
				n, _ := strconv.Atoi(src[i:j])
				toks = append(toks, Token{kind: tInt, n: n, line: line})
			}
			i = j
		case c == '_' || c >= 'a' && c <= 'z' || c >= 'A' && c <= 'Z':
			j := i
			for j < len(src) && (src[j] == '_' || src[j] >= 'a' && src[j] <= 'z' || src[j] >= 'A' && src[j] <= 'Z' || src[j] >= '0' && src[j] <= '9') {
				j++
			}
			toks = append(toks, Token{kind: tIdent, text: src[i:j], line: line})
			i = j
		default:
			toks = append(toks, Token{kind: tSym, text: src[i : i+1], line: line})
			i++
		}
	}
	toks = append(toks, Token{kind: tEOF, line: line})
	return toks
}

const (
	vInt = iota
	vFloat
	vStr
	vBool
	vList
	vBlock
)

type Value struct {
	kind  int
	n     int
	f     float64
	s     string
	list  []Value
	block *Block
}

type Entry struct {
	key   string
	value Value
}

type Block struct {
	kind    string
	name    string
	entries []Entry
}

type Parser struct {
	toks []Token
	pos  int
}

func (p *Parser) peek() Token { return p.toks[p.pos] }
func (p *Parser) next() Token {
	t := p.toks[p.pos]
	p.pos++
	return t
}
func (p *Parser) isSym(s string) bool {
	t := p.toks[p.pos]
	return t.kind == tSym && t.text == s
}
func (p *Parser) expect(s string) {
	t := p.next()
	if t.kind != tSym || t.text != s {
		panic(fmt.Sprintf("line %d: expected %s", t.line, s))
	}
}
func (p *Parser) skipNewlines() {
	for p.peek().kind == tNewline {
		p.pos++
	}
}

func (p *Parser) atom() int {
	t := p.next()
	if t.kind == tInt {
		return t.n
	}
	if t.kind == tSym && t.text == "(" {
		v := p.expr()
		p.expect(")")
		return v
	}
	if t.kind == tSym && t.text == "-" {
		return -p.atom()
	}
	panic(fmt.Sprintf("line %d: expected a number", t.line))
}

func (p *Parser) term() int {
	v := p.atom()
	for p.isSym("*") || p.isSym("/") {
		op := p.next().text
		r := p.atom()
		if op == "*" {
			v *= r
		} else {
			v /= r
		}
	}
	return v
}

func (p *Parser) expr() int {
	v := p.term()
	for p.isSym("+") || p.isSym("-") {
		op := p.next().text
		r := p.term()
		if op == "+" {
			v += r
		} else {
			v -= r
		}
	}
	return v
}

func (p *Parser) value() Value {
	t := p.peek()
	switch {
	case t.kind == tStr:
		p.pos++
		return Value{kind: vStr, s: t.text}
	case t.kind == tFloat:
		p.pos++
		return Value{kind: vFloat, f: t.f}
	case t.kind == tIdent && (t.text == "true" || t.text == "false"):
		p.pos++
		if t.text == "true" {
			return Value{kind: vBool, n: 1}
		}
		return Value{kind: vBool}
	case t.kind == tSym && t.text == "[":
		p.pos++
		items := []Value{}
		for !p.isSym("]") {
			items = append(items, p.value())
			if p.isSym(",") {
				p.pos++
			}
		}
		p.pos++
		return Value{kind: vList, list: items}
	}
	return Value{kind: vInt, n: p.expr()}
}

// block parses `kind ["name"] { entries }`; the kind is already read.
func (p *Parser) block(kind string) *Block {
	b := &Block{kind: kind}
	if p.peek().kind == tStr {
		b.name = p.next().text
	}
	p.expect("{")
	for {
		p.skipNewlines()
		if p.isSym("}") {
			p.pos++
			return b
		}
		key := p.next()
		if key.kind != tIdent {
			panic(fmt.Sprintf("line %d: expected a key", key.line))
		}
		if p.isSym("=") {
			p.pos++
			b.entries = append(b.entries, Entry{key.text, p.value()})
		} else {
			b.entries = append(b.entries, Entry{key.text, Value{kind: vBlock, block: p.block(key.text)}})
		}
	}
}

func parse(src string) []*Block {
	p := &Parser{toks: tokenize(src)}
	out := []*Block{}
	for {
		p.skipNewlines()
		t := p.next()
		if t.kind == tEOF {
			return out
		}
		out = append(out, p.block(t.text))
	}
}

func (b *Block) get(key string) (Value, bool) {
	for _, e := range b.entries {
		if e.key == key {
			return e.value, true
		}
	}
	return Value{}, false
}

func show(v Value) string {
	switch v.kind {
	case vInt:
		return strconv.Itoa(v.n)
	case vFloat:
		return strconv.FormatFloat(v.f, 'f', 2, 64)
	case vStr:
		return "\"" + v.s + "\""
	case vBool:
		if v.n == 1 {
			return "true"
		}
		return "false"
	case vList:
		parts := []string{}
		for _, x := range v.list {
			parts = append(parts, show(x))
		}
		return "[" + strings.Join(parts, ", ") + "]"
	}
	parts := []string{}
	for _, e := range v.block.entries {
		parts = append(parts, e.key+": "+show(e.value))
	}
	head := v.block.kind
	if v.block.name != "" {
		head += " \"" + v.block.name + "\""
	}
	return head + " {" + strings.Join(parts, "; ") + "}"
}

func rnd(seed *int) int {
	*seed = (*seed*1103515245 + 12345) % 2147483648
	return *seed / 65536
}

func main() {
	tags := []string{"web", "db", "cache", "queue", "edge", "batch"}
	regions := []string{"eu-west", "eu-north", "us-east", "ap-south"}
	seed := 31
	var sb strings.Builder
	sb.WriteString("# generated services\n")
	for i := 0; i < 45000; i++ {
		fmt.Fprintf(&sb, "service \"svc-%05d\" {\n", i)
		fmt.Fprintf(&sb, "  port = 8000 + %d * 2\n", i%5000)
		fmt.Fprintf(&sb, "  replicas = (%d + %d) / 2\n", rnd(&seed)%9+1, rnd(&seed)%5)
		fmt.Fprintf(&sb, "  weight = %d.%02d\n", rnd(&seed)%4, rnd(&seed)%100)
		fmt.Fprintf(&sb, "  enabled = %t\n", rnd(&seed)%4 != 0)
		fmt.Fprintf(&sb, "  region = \"%s\"  # placement\n", regions[rnd(&seed)%len(regions)])
		fmt.Fprintf(&sb, "  tags = [\"%s\", \"%s\"]\n", tags[rnd(&seed)%len(tags)], tags[rnd(&seed)%len(tags)])
		sb.WriteString("  limits {\n")
		fmt.Fprintf(&sb, "    cpu = %d * 250\n", rnd(&seed)%8+1)
		fmt.Fprintf(&sb, "    mem = 256 * (%d - 1)\n", rnd(&seed)%16+2)
		sb.WriteString("  }\n}\n")
	}
	src := sb.String()
	blocks := parse(src)

	enabled, portSum, replicas, cpu, mem := 0, 0, 0, 0, 0
	weight := 0.0
	byRegion := map[string]int{}
	byTag := map[string]int{}
	for _, b := range blocks {
		if v, ok := b.get("enabled"); ok && v.n == 1 {
			enabled++
		} else {
			continue
		}
		p, _ := b.get("port")
		portSum += p.n
		r, _ := b.get("replicas")
		replicas += r.n
		w, _ := b.get("weight")
		weight += w.f
		reg, _ := b.get("region")
		byRegion[reg.s] += r.n
		t, _ := b.get("tags")
		for _, x := range t.list {
			byTag[x.s]++
		}
		l, _ := b.get("limits")
		c, _ := l.block.get("cpu")
		m, _ := l.block.get("mem")
		cpu += c.n * r.n
		mem += m.n * r.n
	}
	lines := strings.Count(src, "\n")
	fmt.Printf("%d lines, %d blocks, %d enabled\n", lines, len(blocks), enabled)
	fmt.Printf("ports %d, replicas %d, weight %.2f, cpu %d m, mem %d MB\n", portSum, replicas, weight, cpu, mem)
	keys := []string{}
	for k := range byRegion {
		keys = append(keys, k)
	}
	sort.Strings(keys)
	for _, k := range keys {
		fmt.Printf("  %-9s %7d replicas\n", k, byRegion[k])
	}
	keys = keys[:0]
	for k := range byTag {
		keys = append(keys, k)
	}
	sort.Strings(keys)
	for _, k := range keys {
		fmt.Printf("  tag %-6s %6d\n", k, byTag[k])
	}
	for _, i := range []int{0, 1, 33333} {
		fmt.Println(show(Value{kind: vBlock, block: blocks[i]}))
	}
}
