package main

import (
	"fmt"
	"strconv"
	"strings"
)

const (
	pText = iota
	pClass
	pAny
	pSeq
	pAlt
	pMany
	pMaybe
	pNot
	pCall
)

type peg struct {
	kind   int
	cs     []rune
	lo, hi rune
	parts  []int
	part   int
	least  int
	rule   int
}

type rule struct {
	name string
	body int
	keep bool
}

type grammar struct {
	nodes []peg
	rules []rule
	names map[string]int
}

func newGrammar() *grammar { return &grammar{names: map[string]int{}} }

func (g *grammar) add(p peg) int {
	g.nodes = append(g.nodes, p)
	return len(g.nodes) - 1
}

func (g *grammar) text(s string) int        { return g.add(peg{kind: pText, cs: []rune(s)}) }
func (g *grammar) seq(parts ...int) int     { return g.add(peg{kind: pSeq, parts: parts}) }
func (g *grammar) alt(parts ...int) int     { return g.add(peg{kind: pAlt, parts: parts}) }
func (g *grammar) many(part, least int) int { return g.add(peg{kind: pMany, part: part, least: least}) }
func (g *grammar) rng(lo, hi rune) int      { return g.add(peg{kind: pClass, lo: lo, hi: hi}) }
func (g *grammar) not(part int) int         { return g.add(peg{kind: pNot, part: part}) }
func (g *grammar) maybe(part int) int       { return g.add(peg{kind: pMaybe, part: part}) }
func (g *grammar) any() int                 { return g.add(peg{kind: pAny}) }

func (g *grammar) call(name string) int {
	if _, ok := g.names[name]; !ok {
		g.names[name] = len(g.rules)
		g.rules = append(g.rules, rule{name, -1, false})
	}
	return g.add(peg{kind: pCall, rule: g.names[name]})
}

func (g *grammar) define(name string, body int, keep bool) {
	g.call(name)
	r := g.names[name]
	g.rules[r].body = body
	g.rules[r].keep = keep
}

type tree struct {
	rule, start, end int
	kids             []int
}

type parser struct {
	g     *grammar
	input []rune
	memo  map[int][2]int
	trees []tree
	far   int
	calls int
}

func newParser(g *grammar, text string) *parser {
	return &parser{g: g, input: []rune(text), memo: map[int][2]int{}}
}

func (p *parser) fail(pos int) int {
	if pos > p.far {
		p.far = pos
	}
	return -1
}

func (p *parser) run(node, pos int, kids *[]int) int {
	n := len(p.input)
	nd := &p.g.nodes[node]
	switch nd.kind {
	case pText:
		for k, c := range nd.cs {
			if pos+k >= n || p.input[pos+k] != c {
				return p.fail(pos + k)
			}
		}
		return pos + len(nd.cs)
	case pClass:
		if pos < n && p.input[pos] >= nd.lo && p.input[pos] <= nd.hi {
			return pos + 1
		}
		return p.fail(pos)
	case pAny:
		if pos < n {
			return pos + 1
		}
		return p.fail(pos)
	case pSeq:
		mark := len(*kids)
		at := pos
		for _, q := range nd.parts {
			at = p.run(q, at, kids)
			if at < 0 {
				*kids = (*kids)[:mark]
				return -1
			}
		}
		return at
	case pAlt:
		for _, q := range nd.parts {
			if end := p.run(q, pos, kids); end >= 0 {
				return end
			}
		}
		return -1
	case pMany:
		at, count, mark := pos, 0, len(*kids)
		for {
			end := p.run(nd.part, at, kids)
			if end < 0 || end == at {
				break
			}
			at = end
			count++
		}
		if count < nd.least {
			*kids = (*kids)[:mark]
			return -1
		}
		return at
	case pMaybe:
		if end := p.run(nd.part, pos, kids); end >= 0 {
			return end
		}
		return pos
	case pNot:
		var scratch []int
		far := p.far
		end := p.run(nd.part, pos, &scratch)
		p.far = far
		if end >= 0 {
			return -1
		}
		return pos
	}
	r := nd.rule
	key := r*(n+1) + pos
	found, ok := p.memo[key]
	if !ok {
		found = p.apply(r, pos, key)
	}
	end, t := found[0], found[1]
	if end >= 0 {
		if p.g.rules[r].keep {
			*kids = append(*kids, t)
		} else {
			*kids = append(*kids, p.trees[t].kids...)
		}
	}
	return end
}

func (p *parser) apply(r, pos, key int) [2]int {
	p.calls++
	var kids []int
	end := p.run(p.g.rules[r].body, pos, &kids)
	p.trees = append(p.trees, tree{r, pos, end, kids})
	found := [2]int{end, len(p.trees) - 1}
	p.memo[key] = found
	return found
}

func (p *parser) slice(t tree) string { return string(p.input[t.start:t.end]) }

func (p *parser) place() string {
	line, col := 1, 1
	far := p.far
	if far > len(p.input) {
		far = len(p.input)
	}
	for _, c := range p.input[:far] {
		if c == '\n' {
			line++
			col = 1
		} else {
			col++
		}
	}
	return fmt.Sprintf("%d:%d", line, col)
}

func (p *parser) parse(start string) (int, bool) {
	var kids []int
	end := p.run(p.g.add(peg{kind: pCall, rule: p.g.names[start]}), 0, &kids)
	if end != len(p.input) || len(kids) == 0 {
		return 0, false
	}
	return kids[0], true
}

func arithmetic() *grammar {
	g := newGrammar()
	sp := g.many(g.text(" "), 0)
	g.define("number", g.seq(g.many(g.rng('0', '9'), 1), sp), true)
	g.define("addop", g.seq(g.alt(g.text("+"), g.text("-")), sp), true)
	g.define("mulop", g.seq(g.text("*"), sp), true)
	group := g.seq(g.text("("), sp, g.call("sum"), g.text(")"), sp)
	g.define("neg", g.seq(g.text("-"), sp, g.call("unary")), true)
	g.define("unary", g.alt(g.call("neg"), g.call("number"), group), false)
	g.define("product", g.seq(g.call("unary"), g.many(g.seq(g.call("mulop"), g.call("unary")), 0)), true)
	g.define("sum", g.seq(g.call("product"), g.many(g.seq(g.call("addop"), g.call("product")), 0)), true)
	g.define("top", g.seq(sp, g.call("sum"), g.not(g.any())), false)
	return g
}

func jsonLike() *grammar {
	g := newGrammar()
	ws := g.many(g.alt(g.text(" "), g.text("\n")), 0)
	quote := g.text("\"")
	g.define("string", g.seq(quote, g.many(g.seq(g.not(quote), g.any()), 0), quote), true)
	g.define("number", g.seq(g.maybe(g.text("-")), g.many(g.rng('0', '9'), 1)), true)
	g.define("word", g.alt(g.text("true"), g.text("false"), g.text("null")), true)
	g.define("pair", g.seq(ws, g.call("string"), ws, g.text(":"), g.call("value")), true)
	pairs := g.seq(g.call("pair"), g.many(g.seq(g.text(","), g.call("pair")), 0))
	g.define("object", g.seq(g.text("{"), g.maybe(pairs), ws, g.text("}")), true)
	items := g.seq(g.call("value"), g.many(g.seq(g.text(","), g.call("value")), 0))
	g.define("array", g.seq(g.text("["), g.maybe(items), ws, g.text("]")), true)
	g.define("value", g.seq(ws, g.alt(g.call("object"), g.call("array"), g.call("string"), g.call("number"), g.call("word")), ws), false)
	g.define("doc", g.seq(g.call("value"), g.not(g.any())), false)
	return g
}

const P = 1000000007

func eval(p *parser, t int) int {
	tr := p.trees[t]
	switch p.g.rules[tr.rule].name {
	case "number":
		v, err := strconv.Atoi(strings.TrimSpace(p.slice(tr)))
		if err != nil {
			return 0
		}
		return v
	case "neg":
		return (P - eval(p, tr.kids[0])) % P
	case "sum", "product":
		acc := eval(p, tr.kids[0])
		for k := 1; k+1 < len(tr.kids); k += 2 {
			op := strings.TrimSpace(p.slice(p.trees[tr.kids[k]]))
			v := eval(p, tr.kids[k+1])
			switch op {
			case "+":
				acc = (acc + v) % P
			case "-":
				acc = (acc - v + P) % P
			default:
				acc = acc * v % P
			}
		}
		return acc
	}
	return 0
}

type rnd struct{ seed int }

func (r *rnd) next(n int) int {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return (r.seed >> 4) % n
}

func expression(r *rnd, depth int) (string, int) {
	x := r.next(10)
	if depth == 0 || x < 2 {
		v := r.next(1000)
		return strconv.Itoa(v), v
	}
	if x == 2 {
		s, v := expression(r, depth-1)
		return "-" + s, (P - v) % P
	}
	a, u := expression(r, depth-1)
	b, w := expression(r, depth-1)
	switch r.next(3) {
	case 0:
		return "(" + a + " + " + b + ")", (u + w) % P
	case 1:
		return "(" + a + " - " + b + ")", (u - w + P) % P
	}
	return a + " * " + b, u * w % P
}

func document(r *rnd, depth int) string {
	x := r.next(12)
	if depth == 0 || x < 3 {
		switch x % 4 {
		case 0:
			return strconv.Itoa(r.next(100000) - 5000)
		case 1:
			return "\"s" + strconv.Itoa(r.next(1000)) + "\""
		case 2:
			return []string{"true", "false", "null"}[r.next(3)]
		}
		return "\"\""
	}
	n := r.next(5)
	if x < 7 {
		items := make([]string, n)
		for i := range items {
			items[i] = document(r, depth-1)
		}
		return "[" + strings.Join(items, ", ") + "]"
	}
	fields := make([]string, n)
	for i := range fields {
		k := r.next(50)
		fields[i] = "\"k" + strconv.Itoa(k) + "\": " + document(r, depth-1)
	}
	return "{\n  " + strings.Join(fields, ",\n  ") + "\n}"
}

type summary struct{ objects, arrays, strs, total, deepest int }

func (s *summary) walk(p *parser, t, depth int) {
	tr := p.trees[t]
	if depth > s.deepest {
		s.deepest = depth
	}
	switch p.g.rules[tr.rule].name {
	case "object":
		s.objects++
	case "array":
		s.arrays++
	case "string":
		s.strs++
	case "number":
		v, _ := strconv.Atoi(p.slice(tr))
		s.total += v
	}
	for _, k := range tr.kids {
		s.walk(p, k, depth+1)
	}
}

func main() {
	arith := arithmetic()
	r := &rnd{5}
	good, digest, calls, chars := 0, 0, 0, 0
	for i := 0; i < 2000; i++ {
		text, want := expression(r, 9)
		p := newParser(arith, text)
		got := -1
		if t, ok := p.parse("top"); ok {
			got = eval(p, t)
		}
		if got == want {
			good++
		}
		digest = (digest*31 + got) % P
		calls += p.calls
		chars += len(text)
		if i < 2 {
			n := 60
			if len(text) < n {
				n = len(text)
			}
			fmt.Printf("%s... = %d\n", text[:n], got)
		}
	}
	fmt.Printf("expressions 2000, right %d, characters %d, rules applied %d, digest %d\n", good, chars, calls, digest)
	json := jsonLike()
	var sum summary
	chars, calls = 0, 0
	for i := 0; i < 700; i++ {
		text := document(r, 7)
		p := newParser(json, text)
		chars += len(text)
		if t, ok := p.parse("doc"); ok {
			sum.walk(p, t, 0)
		} else {
			fmt.Printf("refused at %s\n", p.place())
		}
		calls += p.calls
	}
	fmt.Printf("documents 700, characters %d, rules applied %d: %d objects, %d arrays, %d strings, numbers add to %d, deepest %d\n", chars, calls, sum.objects, sum.arrays, sum.strs, sum.total, sum.deepest)
	for _, broken := range []string{"1 + (2 * 3", "4 * * 5", "7 - -8 +", "(1)(2)"} {
		p := newParser(arith, broken)
		if t, ok := p.parse("top"); ok {
			fmt.Printf("%s = %d\n", broken, eval(p, t))
		} else {
			fmt.Printf("%s: stops at %s\n", broken, p.place())
		}
	}
	for _, broken := range []string{"{\"a\": [1, 2,]}", "[true, nul]", "{\"k\" 3}", "{\n  \"x\": \"open\n}"} {
		p := newParser(json, broken)
		if t, ok := p.parse("doc"); ok {
			fmt.Printf("parsed %d\n", t)
		} else {
			fmt.Printf("%s: stops at %s\n", strings.ReplaceAll(broken, "\n", "|"), p.place())
		}
	}
}
