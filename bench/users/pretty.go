package main

import (
	"bufio"
	"fmt"
	"hash/crc32"
	"math"
	"os"
	"strconv"
	"strings"
	"unicode/utf8"
)

// Json keeps object members in document order, as zyl's Json does.
type Json struct {
	kind    int // 0 null 1 bool 2 num 3 str 4 arr 5 obj
	b       bool
	n       float64
	s       string
	items   []Json
	members []Member
}

type Member struct {
	key   string
	value Json
}

func equal(a, b Json) bool {
	if a.kind != b.kind {
		return false
	}
	switch a.kind {
	case 1:
		return a.b == b.b
	case 2:
		return a.n == b.n
	case 3:
		return a.s == b.s
	case 4:
		if len(a.items) != len(b.items) {
			return false
		}
		for i := range a.items {
			if !equal(a.items[i], b.items[i]) {
				return false
			}
		}
	case 5:
		if len(a.members) != len(b.members) {
			return false
		}
		for i := range a.members {
			if a.members[i].key != b.members[i].key || !equal(a.members[i].value, b.members[i].value) {
				return false
			}
		}
	}
	return true
}

type parser struct {
	s   string
	pos int
}

func (p *parser) ws() {
	for p.pos < len(p.s) && strings.IndexByte(" \t\n\r", p.s[p.pos]) >= 0 {
		p.pos++
	}
}

func (p *parser) value() Json {
	p.ws()
	c := p.s[p.pos]
	switch {
	case c == 'n':
		p.pos += 4
		return Json{kind: 0}
	case c == 't':
		p.pos += 4
		return Json{kind: 1, b: true}
	case c == 'f':
		p.pos += 5
		return Json{kind: 1}
	case c == '"':
		return Json{kind: 3, s: p.str()}
	case c == '[':
		p.pos++
		out := Json{kind: 4, items: []Json{}}
		p.ws()
		if p.s[p.pos] == ']' {
			p.pos++
			return out
		}
		for {
			out.items = append(out.items, p.value())
			p.ws()
			if p.s[p.pos] == ',' {
				p.pos++
				continue
			}
			p.pos++
			return out
		}
	case c == '{':
		p.pos++
		out := Json{kind: 5, members: []Member{}}
		p.ws()
		if p.s[p.pos] == '}' {
			p.pos++
			return out
		}
		for {
			p.ws()
			k := p.str()
			p.ws()
			p.pos++
			out.members = append(out.members, Member{k, p.value()})
			p.ws()
			if p.s[p.pos] == ',' {
				p.pos++
				continue
			}
			p.pos++
			return out
		}
	}
	start := p.pos
	for p.pos < len(p.s) && strings.IndexByte("+-0123456789.eE", p.s[p.pos]) >= 0 {
		p.pos++
	}
	n, err := strconv.ParseFloat(p.s[start:p.pos], 64)
	if err != nil {
		panic(err)
	}
	return Json{kind: 2, n: n}
}

func (p *parser) str() string {
	p.pos++
	var b strings.Builder
	for p.s[p.pos] != '"' {
		c := p.s[p.pos]
		if c == '\\' {
			p.pos++
			switch p.s[p.pos] {
			case 'n':
				b.WriteByte('\n')
			case 't':
				b.WriteByte('\t')
			default:
				b.WriteByte(p.s[p.pos])
			}
			p.pos++
			continue
		}
		b.WriteByte(c)
		p.pos++
	}
	p.pos++
	return b.String()
}

func parseJSON(s string) Json {
	p := &parser{s: s}
	return p.value()
}

const (
	dNil = iota
	dText
	dLine
	dNest
	dCat
	dGroup
)

type Doc struct {
	kind   int
	s      string
	indent int
	a, b   *Doc
}

var nilDoc = &Doc{kind: dNil}

func text(s string) *Doc          { return &Doc{kind: dText, s: s} }
func line(flat string) *Doc       { return &Doc{kind: dLine, s: flat} }
func nest(i int, d *Doc) *Doc     { return &Doc{kind: dNest, indent: i, a: d} }
func group(d *Doc) *Doc           { return &Doc{kind: dGroup, a: d} }
func catDoc(a, b *Doc) *Doc       { return &Doc{kind: dCat, a: a, b: b} }

func cat(ds []*Doc) *Doc {
	out := nilDoc
	for i := len(ds) - 1; i >= 0; i-- {
		if i == len(ds)-1 {
			out = ds[i]
		} else {
			out = catDoc(ds[i], out)
		}
	}
	return out
}

func sepBy(ds []*Doc, sep *Doc) *Doc {
	var parts []*Doc
	for i, d := range ds {
		if i > 0 {
			parts = append(parts, sep)
		}
		parts = append(parts, d)
	}
	return cat(parts)
}

type Frame struct {
	indent int
	flat   bool
	d      *Doc
}

func fits(w int, first Frame, rest []Frame) bool {
	left := w
	stack := []Frame{first}
	r := len(rest) - 1
	for left >= 0 {
		if len(stack) == 0 {
			if r < 0 {
				return true
			}
			stack = append(stack, rest[r])
			r--
		}
		f := stack[len(stack)-1]
		stack = stack[:len(stack)-1]
		switch f.d.kind {
		case dText:
			left -= utf8.RuneCountInString(f.d.s)
		case dLine:
			if !f.flat {
				return true
			}
			left -= len(f.d.s)
		case dNest:
			stack = append(stack, Frame{f.indent + f.d.indent, f.flat, f.d.a})
		case dCat:
			stack = append(stack, Frame{f.indent, f.flat, f.d.b}, Frame{f.indent, f.flat, f.d.a})
		case dGroup:
			stack = append(stack, Frame{f.indent, f.flat, f.d.a})
		}
	}
	return false
}

func render(doc *Doc, width int) string {
	var out strings.Builder
	col := 0
	stack := []Frame{{0, false, doc}}
	for len(stack) > 0 {
		f := stack[len(stack)-1]
		stack = stack[:len(stack)-1]
		switch f.d.kind {
		case dText:
			out.WriteString(f.d.s)
			col += utf8.RuneCountInString(f.d.s)
		case dLine:
			if f.flat {
				out.WriteString(f.d.s)
				col += len(f.d.s)
			} else {
				out.WriteByte('\n')
				out.WriteString(strings.Repeat(" ", f.indent))
				col = f.indent
			}
		case dNest:
			stack = append(stack, Frame{f.indent + f.d.indent, f.flat, f.d.a})
		case dCat:
			stack = append(stack, Frame{f.indent, f.flat, f.d.b}, Frame{f.indent, f.flat, f.d.a})
		case dGroup:
			if f.flat {
				stack = append(stack, Frame{f.indent, f.flat, f.d.a})
			} else {
				flat := Frame{f.indent, true, f.d.a}
				if fits(width-col, flat, stack) {
					stack = append(stack, flat)
				} else {
					stack = append(stack, Frame{f.indent, f.flat, f.d.a})
				}
			}
		}
	}
	return out.String()
}

func quote(s string) string {
	var b strings.Builder
	b.WriteByte('"')
	for _, c := range s {
		switch c {
		case '"':
			b.WriteString("\\\"")
		case '\\':
			b.WriteString("\\\\")
		case '\n':
			b.WriteString("\\n")
		case '\t':
			b.WriteString("\\t")
		default:
			b.WriteRune(c)
		}
	}
	b.WriteByte('"')
	return b.String()
}

func number(n float64) string {
	if n == math.Floor(n) && math.Abs(n) < 1e15 {
		return strconv.Itoa(int(n))
	}
	return fmt.Sprintf("%.2f", n)
}

func isScalar(v Json) bool { return v.kind < 4 }

func docOf(v Json) *Doc {
	switch v.kind {
	case 0:
		return text("null")
	case 1:
		if v.b {
			return text("true")
		}
		return text("false")
	case 2:
		return text(number(v.n))
	case 3:
		return text(quote(v.s))
	case 4:
		if len(v.items) == 0 {
			return text("[]")
		}
		var parts []*Doc
		all := true
		for _, x := range v.items {
			parts = append(parts, docOf(x))
			if !isScalar(x) {
				all = false
			}
		}
		if all {
			filled := []*Doc{parts[0]}
			for _, p := range parts[1:] {
				filled = append(filled, text(","), group(line(" ")), p)
			}
			return group(cat([]*Doc{text("["), nest(2, cat([]*Doc{line(""), cat(filled)})), line(""), text("]")}))
		}
		return group(cat([]*Doc{text("["), nest(2, cat([]*Doc{line(""), sepBy(parts, cat([]*Doc{text(","), line(" ")}))})), line(""), text("]")}))
	}
	if len(v.members) == 0 {
		return text("{}")
	}
	var parts []*Doc
	for _, m := range v.members {
		parts = append(parts, group(cat([]*Doc{text(quote(m.key)), text(": "), docOf(m.value)})))
	}
	return group(cat([]*Doc{text("{"), nest(2, cat([]*Doc{line(" "), sepBy(parts, cat([]*Doc{text(","), line(" ")}))})), line(" "), text("}")}))
}

type Rng struct{ state int64 }

func (r *Rng) below(n int) int {
	x := r.state
	x ^= x << 13
	x ^= x >> 7
	x ^= x << 17
	r.state = x
	return int(x&0x7fffffffffff) % n
}

var WORDS = []string{"id", "name", "tags", "owner", "size", "mode", "children", "note", "x", "y", "enabled", "créé", "日本", "weight"}

func gen(rng *Rng, depth int) string {
	lim := 10
	if depth > 4 {
		lim = 6
	}
	switch k := rng.below(lim); k {
	case 0:
		return "null"
	case 1:
		if rng.below(2) == 0 {
			return "true"
		}
		return "false"
	case 2:
		return strconv.Itoa(rng.below(100000))
	case 3:
		a := rng.below(10000)
		return fmt.Sprintf("%d.%d", a, rng.below(90)+10)
	case 4:
		w := WORDS[rng.below(len(WORDS))]
		if rng.below(4) == 0 {
			return quote(fmt.Sprintf("%s \"%d\"\n\tend", w, rng.below(99)))
		}
		return quote(fmt.Sprintf("%s-%d", w, rng.below(1000)))
	case 5:
		n := rng.below(12)
		var parts []string
		for i := 0; i < n; i++ {
			parts = append(parts, strconv.Itoa(rng.below(1000)))
		}
		return "[" + strings.Join(parts, ", ") + "]"
	case 6, 7:
		n := rng.below(6)
		var parts []string
		for i := 0; i < n; i++ {
			parts = append(parts, gen(rng, depth+1))
		}
		return "[" + strings.Join(parts, ",") + "]"
	}
	n := rng.below(7)
	var members []string
	for i := 0; i < n; i++ {
		key := quote(fmt.Sprintf("%s%d", WORDS[rng.below(len(WORDS))], i))
		members = append(members, key+":"+gen(rng, depth+1))
	}
	return "{" + strings.Join(members, ",") + "}"
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	rng := &Rng{1357924680}
	var docs []Json
	for i := 0; i < 12000; i++ {
		docs = append(docs, parseJSON(gen(rng, 0)))
	}
	doc := Json{kind: 4, items: docs}
	d := docOf(doc)
	for _, width := range []int{20, 40, 80, 120, 200} {
		t := render(d, width)
		lines := strings.Split(t, "\n")
		widest, over := 0, 0
		for _, l := range lines {
			n := utf8.RuneCountInString(l)
			if n > widest {
				widest = n
			}
			if n > width {
				over++
			}
		}
		back := parseJSON(t)
		fmt.Fprintf(w, "width %3d: %6d lines, widest %4d, %4d over, crc %08x, reads back the same: %v\n", width, len(lines), widest, over, crc32.ChecksumIEEE([]byte(t)), equal(back, doc))
	}
	small := parseJSON(`{"name": "zyl", "tags": ["fast", "small", "safe"], "deps": [{"name": "std", "version": "1.2.0"}, {"name": "json", "version": "0.9.1"}], "nums": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20], "note": "say \"hi\"\n"}
`)
	for _, width := range []int{30, 60} {
		fmt.Fprintf(w, "--- width %d\n", width)
		fmt.Fprintln(w, render(docOf(small), width))
	}
}
