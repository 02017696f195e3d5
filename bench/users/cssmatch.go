package main

import (
	"bufio"
	"fmt"
	"os"
	"sort"
	"strings"
)

type elem struct {
	tag, id  string
	classes  []string
	attrs    map[string]string
	parent   int
	children []int
	text     int
}

type parseError struct {
	line, col int
	text      string
}

const (
	sTag = iota
	sID
	sClass
	sAttr
)

type simple struct {
	kind     int
	name     string
	value    string
	hasValue bool
}

type selector struct {
	text      string
	compounds [][]simple
	child     []bool
}

type decl struct{ prop, value string }

type rule struct {
	selectors []selector
	decls     []decl
}

type spec [3]int

func less(a, b spec) bool {
	for k := 0; k < 3; k++ {
		if a[k] != b[k] {
			return a[k] < b[k]
		}
	}
	return false
}

func (s selector) specificity() spec {
	var r spec
	for _, c := range s.compounds {
		for _, p := range c {
			switch p.kind {
			case sID:
				r[0]++
			case sClass, sAttr:
				r[1]++
			case sTag:
				if p.name != "*" {
					r[2]++
				}
			}
		}
	}
	return r
}

type scanner struct {
	text []byte
	pos  int
}

func (s *scanner) peek() byte {
	if s.pos < len(s.text) {
		return s.text[s.pos]
	}
	return 0
}

func (s *scanner) fail(what string) *parseError {
	line, col := 1, 1
	for i := 0; i < s.pos; i++ {
		if s.text[i] == '\n' {
			line++
			col = 1
		} else {
			col++
		}
	}
	return &parseError{line, col, what}
}

func isSpace(c byte) bool { return c == ' ' || c == '\n' || c == '\t' || c == '\r' }

func (s *scanner) skipSpace() {
	for s.pos < len(s.text) && isSpace(s.text[s.pos]) {
		s.pos++
	}
}

func isName(c byte) bool {
	return c >= 'a' && c <= 'z' || c >= 'A' && c <= 'Z' || c >= '0' && c <= '9' || c == '-' || c == '_'
}

func (s *scanner) name() (string, *parseError) {
	start := s.pos
	for s.pos < len(s.text) && isName(s.text[s.pos]) {
		s.pos++
	}
	if start == s.pos {
		return "", s.fail(fmt.Sprintf("a name expected, found `%c`", s.peek()))
	}
	return string(s.text[start:s.pos]), nil
}

func (s *scanner) expect(c byte) *parseError {
	if s.peek() != c {
		return s.fail(fmt.Sprintf("`%c` expected, found `%c`", c, s.peek()))
	}
	s.pos++
	return nil
}

func parseDoc(text string) ([]elem, *parseError) {
	sc := &scanner{[]byte(text), 0}
	var doc []elem
	var open []int
	for {
		sc.skipSpace()
		if sc.pos >= len(sc.text) {
			break
		}
		if sc.peek() != '<' {
			start := sc.pos
			for sc.pos < len(sc.text) && sc.peek() != '<' {
				sc.pos++
			}
			if len(open) > 0 {
				doc[open[len(open)-1]].text += sc.pos - start
			}
			continue
		}
		sc.pos++
		if sc.peek() == '/' {
			sc.pos++
			name, err := sc.name()
			if err != nil {
				return nil, err
			}
			if len(open) == 0 {
				return nil, sc.fail("`</" + name + ">` closes nothing")
			}
			top := open[len(open)-1]
			open = open[:len(open)-1]
			if doc[top].tag != name {
				return nil, sc.fail("`</" + name + ">` closes `<" + doc[top].tag + ">`")
			}
			if err := sc.expect('>'); err != nil {
				return nil, err
			}
			continue
		}
		tag, err := sc.name()
		if err != nil {
			return nil, err
		}
		parent := -1
		if len(open) > 0 {
			parent = open[len(open)-1]
		}
		e := elem{tag: tag, attrs: map[string]string{}, parent: parent}
		for {
			sc.skipSpace()
			if sc.peek() == '>' || sc.peek() == '/' {
				break
			}
			key, err := sc.name()
			if err != nil {
				return nil, err
			}
			if err := sc.expect('='); err != nil {
				return nil, err
			}
			if err := sc.expect('"'); err != nil {
				return nil, err
			}
			start := sc.pos
			for sc.pos < len(sc.text) && sc.peek() != '"' {
				sc.pos++
			}
			value := string(sc.text[start:sc.pos])
			if err := sc.expect('"'); err != nil {
				return nil, err
			}
			switch key {
			case "id":
				e.id = value
			case "class":
				e.classes = strings.Fields(value)
			default:
				e.attrs[key] = value
			}
		}
		me := len(doc)
		if e.parent >= 0 {
			doc[e.parent].children = append(doc[e.parent].children, me)
		}
		doc = append(doc, e)
		if sc.peek() == '/' {
			sc.pos++
		} else {
			open = append(open, me)
		}
		if err := sc.expect('>'); err != nil {
			return nil, err
		}
	}
	if len(open) > 0 {
		return nil, sc.fail("`<" + doc[open[len(open)-1]].tag + ">` is never closed")
	}
	return doc, nil
}

func parseCompound(sc *scanner) ([]simple, *parseError) {
	var parts []simple
	if sc.peek() == '*' {
		sc.pos++
		parts = append(parts, simple{kind: sTag, name: "*"})
	} else if isName(sc.peek()) {
		n, err := sc.name()
		if err != nil {
			return nil, err
		}
		parts = append(parts, simple{kind: sTag, name: n})
	}
loop:
	for {
		switch sc.peek() {
		case '#', '.':
			kind := sID
			if sc.peek() == '.' {
				kind = sClass
			}
			sc.pos++
			n, err := sc.name()
			if err != nil {
				return nil, err
			}
			parts = append(parts, simple{kind: kind, name: n})
		case '[':
			sc.pos++
			key, err := sc.name()
			if err != nil {
				return nil, err
			}
			p := simple{kind: sAttr, name: key}
			if sc.peek() == '=' {
				sc.pos++
				v, err := sc.name()
				if err != nil {
					return nil, err
				}
				p.value, p.hasValue = v, true
			}
			if err := sc.expect(']'); err != nil {
				return nil, err
			}
			parts = append(parts, p)
		default:
			break loop
		}
	}
	if len(parts) == 0 {
		return nil, sc.fail(fmt.Sprintf("a selector expected, found `%c`", sc.peek()))
	}
	return parts, nil
}

func parseSheet(text string) ([]rule, *parseError) {
	sc := &scanner{[]byte(text), 0}
	var rules []rule
	for {
		sc.skipSpace()
		if sc.pos >= len(sc.text) {
			break
		}
		var sels []selector
		for {
			start := sc.pos
			c, err := parseCompound(sc)
			if err != nil {
				return nil, err
			}
			compounds := [][]simple{c}
			var child []bool
			for {
				hadSpace := sc.peek() == ' '
				sc.skipSpace()
				if sc.peek() == '>' {
					sc.pos++
					sc.skipSpace()
					child = append(child, true)
				} else if hadSpace && sc.peek() != '{' && sc.peek() != ',' {
					child = append(child, false)
				} else {
					break
				}
				c, err := parseCompound(sc)
				if err != nil {
					return nil, err
				}
				compounds = append(compounds, c)
			}
			sels = append(sels, selector{strings.TrimSpace(string(sc.text[start:sc.pos])), compounds, child})
			if sc.peek() != ',' {
				break
			}
			sc.pos++
			sc.skipSpace()
		}
		if err := sc.expect('{'); err != nil {
			return nil, err
		}
		var decls []decl
		for {
			sc.skipSpace()
			if sc.peek() == '}' {
				sc.pos++
				break
			}
			prop, err := sc.name()
			if err != nil {
				return nil, err
			}
			sc.skipSpace()
			if err := sc.expect(':'); err != nil {
				return nil, err
			}
			sc.skipSpace()
			value, err := sc.name()
			if err != nil {
				return nil, err
			}
			decls = append(decls, decl{prop, value})
			sc.skipSpace()
			if sc.peek() == ';' {
				sc.pos++
			}
		}
		rules = append(rules, rule{sels, decls})
	}
	return rules, nil
}

func simpleMatches(e *elem, s simple) bool {
	switch s.kind {
	case sTag:
		return s.name == "*" || s.name == e.tag
	case sID:
		return s.name == e.id
	case sClass:
		for _, c := range e.classes {
			if c == s.name {
				return true
			}
		}
		return false
	default:
		v, ok := e.attrs[s.name]
		if !ok {
			return false
		}
		return !s.hasValue || v == s.value
	}
}

func matchesAt(doc []elem, sel *selector, k, e int, tests *int) bool {
	*tests++
	for _, s := range sel.compounds[k] {
		if !simpleMatches(&doc[e], s) {
			return false
		}
	}
	if k == 0 {
		return true
	}
	p := doc[e].parent
	if sel.child[k-1] {
		return p >= 0 && matchesAt(doc, sel, k-1, p, tests)
	}
	for p >= 0 {
		if matchesAt(doc, sel, k-1, p, tests) {
			return true
		}
		p = doc[p].parent
	}
	return false
}

type winner struct {
	spec  spec
	order int
	value string
}

var propOrder = []string{"color", "font-size", "display", "margin", "weight"}
var defaults = map[string]string{"color": "black", "font-size": "medium", "display": "inline", "margin": "0", "weight": "normal"}

func cascade(doc []elem, rules []rule, tests *int) []map[string]string {
	var out []map[string]string
	for e := range doc {
		won := map[string]winner{}
		for order := range rules {
			r := &rules[order]
			for si := range r.selectors {
				sel := &r.selectors[si]
				if !matchesAt(doc, sel, len(sel.compounds)-1, e, tests) {
					continue
				}
				sp := sel.specificity()
				for _, d := range r.decls {
					if w, ok := won[d.prop]; ok {
						if less(sp, w.spec) || (sp == w.spec && order < w.order) {
							continue
						}
					}
					won[d.prop] = winner{sp, order, d.value}
				}
			}
		}
		style := map[string]string{}
		for _, prop := range propOrder {
			if w, ok := won[prop]; ok {
				style[prop] = w.value
			} else if (prop == "color" || prop == "font-size") && doc[e].parent >= 0 {
				style[prop] = out[doc[e].parent][prop]
			} else {
				style[prop] = defaults[prop]
			}
		}
		out = append(out, style)
	}
	return out
}

type rng struct{ state int }

func (r *rng) next(n int) int {
	r.state = (r.state*1103515245 + 12345) % 2147483648
	return (r.state / 65536) % n
}

var tags = []string{"div", "p", "span", "ul", "li", "a", "section"}
var roles = []string{"note", "nav", "main", "aside"}

func genElem(r *rng, out *[]string, depth int, count *int) {
	tag := tags[r.next(len(tags))]
	*count++
	attrs := ""
	if r.next(5) == 0 {
		attrs += fmt.Sprintf(" id=\"n%d\"", r.next(40))
	}
	nclass := r.next(3)
	if nclass > 0 {
		var cs []string
		for k := 0; k < nclass; k++ {
			cs = append(cs, fmt.Sprintf("c%d", r.next(12)))
		}
		attrs += " class=\"" + strings.Join(cs, " ") + "\""
	}
	if r.next(4) == 0 {
		attrs += " role=\"" + roles[r.next(len(roles))] + "\""
	}
	if r.next(6) == 0 {
		attrs += fmt.Sprintf(" data-k=\"v%d\"", r.next(3))
	}
	kids := 0
	if depth < 9 {
		kids = r.next(5 - depth/3)
	}
	ind := strings.Repeat("  ", depth)
	if kids == 0 && r.next(3) == 0 {
		*out = append(*out, ind+"<"+tag+attrs+"/>")
		return
	}
	*out = append(*out, ind+"<"+tag+attrs+">")
	if r.next(2) == 0 {
		*out = append(*out, fmt.Sprintf("%stext %d", strings.Repeat("  ", depth+1), r.next(1000)))
	}
	for k := 0; k < kids; k++ {
		genElem(r, out, depth+1, count)
	}
	*out = append(*out, ind+"</"+tag+">")
}

func genCompound(r *rng) string {
	s := ""
	switch r.next(6) {
	case 0:
		s = "*"
	case 1, 2, 3:
		s = tags[r.next(len(tags))]
	}
	n := r.next(3)
	for k := 0; k < n; k++ {
		x := r.next(10)
		switch {
		case x == 0:
			s += fmt.Sprintf("#n%d", r.next(40))
		case x < 6:
			s += fmt.Sprintf(".c%d", r.next(12))
		case x < 8:
			s += "[role=" + roles[r.next(len(roles))] + "]"
		default:
			s += "[data-k]"
		}
	}
	if s == "" {
		return fmt.Sprintf(".c%d", r.next(12))
	}
	return s
}

type propValues struct {
	prop   string
	values []string
}

var props = []propValues{{"color", []string{"red", "green", "blue", "gray", "teal"}}, {"font-size", []string{"small", "large", "x-large"}}, {"display", []string{"block", "none", "flex"}}, {"margin", []string{"1", "2", "4", "8"}}, {"weight", []string{"bold", "light"}}}

func genSheet(r *rng, n int) string {
	var lines []string
	for i := 0; i < n; i++ {
		var sels []string
		ns := 1 + r.next(2)
		for k := 0; k < ns; k++ {
			sel := genCompound(r)
			nc := r.next(3)
			for c := 0; c < nc; c++ {
				comb := " "
				if r.next(3) == 0 {
					comb = " > "
				}
				sel += comb + genCompound(r)
			}
			sels = append(sels, sel)
		}
		var decls []string
		nd := 1 + r.next(3)
		for k := 0; k < nd; k++ {
			p := props[r.next(len(props))]
			decls = append(decls, p.prop+": "+p.values[r.next(len(p.values))])
		}
		lines = append(lines, strings.Join(sels, ", ")+" { "+strings.Join(decls, "; ")+" }")
	}
	return strings.Join(lines, "\n")
}

func describe(e elem) string {
	s := e.tag
	if e.id != "" {
		s += "#" + e.id
	}
	for _, c := range e.classes {
		s += "." + c
	}
	return s
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	r := &rng{4242}
	lines := []string{"<html>"}
	count := 0
	for count < 8000 {
		genElem(r, &lines, 1, &count)
	}
	lines = append(lines, "</html>")
	doc, err := parseDoc(strings.Join(lines, "\n"))
	if err != nil {
		panic(err.text)
	}
	rules, err := parseSheet(genSheet(r, 400))
	if err != nil {
		panic(err.text)
	}
	nsel := 0
	for _, ru := range rules {
		nsel += len(ru.selectors)
	}
	fmt.Fprintf(w, "%d elements, %d rules, %d selectors\n", len(doc), len(rules), nsel)
	var first []string
	for _, s := range rules[0].selectors {
		sp := s.specificity()
		first = append(first, fmt.Sprintf("%s (%d, %d, %d)", s.text, sp[0], sp[1], sp[2]))
	}
	fmt.Fprintf(w, "first rule: %s\n", strings.Join(first, ", "))
	tests := 0
	styles := cascade(doc, rules, &tests)
	fmt.Fprintf(w, "%d compound tests\n", tests)
	counts := map[string]int{}
	h := 0
	for e, st := range styles {
		var parts []string
		for _, prop := range propOrder {
			v := st[prop]
			key := prop + "=" + v
			counts[key]++
			for k := 0; k < len(key); k++ {
				h = (h*131 + int(key[k])) % 1000000007
			}
			parts = append(parts, prop+": "+v)
		}
		if e%1500 == 7 {
			fmt.Fprintf(w, "%s (text %d): %s\n", describe(doc[e]), doc[e].text, strings.Join(parts, "; "))
		}
	}
	var keys []string
	for k := range counts {
		keys = append(keys, k)
	}
	sort.Strings(keys)
	for _, k := range keys {
		fmt.Fprintf(w, "  %s: %d\n", k, counts[k])
	}
	fmt.Fprintf(w, "style hash %d\n", h)
	for _, bad := range []string{"<div><p></div>", "<div class=\"a\"><span/>", "<p id=x></p>", "</p>"} {
		if _, err := parseDoc(bad); err != nil {
			fmt.Fprintf(w, "bad document: %d:%d: %s\n", err.line, err.col, err.text)
		} else {
			fmt.Fprintln(w, "bad document parsed?")
		}
	}
	for _, bad := range []string{"div > { color: red }", "p.c1 { color red }", "a[role=nav { x: y }"} {
		if _, err := parseSheet(bad); err != nil {
			fmt.Fprintf(w, "bad sheet: %d:%d: %s\n", err.line, err.col, err.text)
		} else {
			fmt.Fprintln(w, "bad sheet parsed?")
		}
	}
}
