package main

import (
	"fmt"
	"sort"
	"strconv"
	"strings"
)

type Atom struct {
	pred int
	args []int
}

type Rule struct {
	head Atom
	body []Atom
	vars int
}

type Relation struct {
	name  string
	arity int
	rows  [][]int
	seen  map[string]bool
	index []map[int][]int
}

func (r *Relation) add(row []int) bool {
	parts := make([]string, len(row))
	for i, v := range row {
		parts[i] = strconv.Itoa(v)
	}
	key := strings.Join(parts, ",")
	if r.seen[key] {
		return false
	}
	r.seen[key] = true
	n := len(r.rows)
	for c, v := range row {
		r.index[c][v] = append(r.index[c][v], n)
	}
	r.rows = append(r.rows, row)
	return true
}

type ParseError struct {
	line int
	text string
}

type Program struct {
	symbols map[string]int
	names   []string
	preds   map[string]int
	rels    []*Relation
	rules   []Rule
}

func newProgram() *Program {
	return &Program{symbols: map[string]int{}, preds: map[string]int{}}
}

func (p *Program) symbol(s string) int {
	if id, ok := p.symbols[s]; ok {
		return id
	}
	p.symbols[s] = len(p.names)
	p.names = append(p.names, s)
	return len(p.names) - 1
}

func (p *Program) pred(name string, arity int, line int) (int, *ParseError) {
	if id, ok := p.preds[name]; ok {
		if p.rels[id].arity != arity {
			return 0, &ParseError{line, fmt.Sprintf("%s takes %d arguments, not %d", name, p.rels[id].arity, arity)}
		}
		return id, nil
	}
	p.preds[name] = len(p.rels)
	r := &Relation{name: name, arity: arity, seen: map[string]bool{}}
	for i := 0; i < arity; i++ {
		r.index = append(r.index, map[int][]int{})
	}
	p.rels = append(p.rels, r)
	return len(p.rels) - 1, nil
}

func isAlnum(c byte) bool {
	return c >= 'a' && c <= 'z' || c >= 'A' && c <= 'Z' || c >= '0' && c <= '9'
}

func tokens(line string) []string {
	var out []string
	word := ""
	prev := byte(' ')
	for i := 0; i < len(line); i++ {
		c := line[i]
		if isAlnum(c) || c == '_' {
			word += string(c)
		} else {
			if word != "" {
				out = append(out, word)
				word = ""
			}
			if c == '-' && prev == ':' {
				out[len(out)-1] = ":-"
			} else if c != ' ' {
				out = append(out, string(c))
			}
		}
		prev = c
	}
	if word != "" {
		out = append(out, word)
	}
	return out
}

func get(toks []string, i int) (string, bool) {
	if i < len(toks) {
		return toks[i], true
	}
	return "", false
}

func (p *Program) atom(toks []string, at *int, vars map[string]int, line int) (Atom, *ParseError) {
	name, ok := get(toks, *at)
	if !ok {
		return Atom{}, &ParseError{line, "expected a predicate"}
	}
	if t, _ := get(toks, *at+1); t != "(" {
		return Atom{}, &ParseError{line, fmt.Sprintf("expected `(` after %s", name)}
	}
	*at += 2
	var args []int
	for {
		t, ok := get(toks, *at)
		if !ok {
			return Atom{}, &ParseError{line, fmt.Sprintf("unclosed `(` of %s", name)}
		}
		first := t[:1]
		if strings.ToUpper(first) == first && !(first[0] >= '0' && first[0] <= '9') {
			if _, ok := vars[t]; !ok {
				vars[t] = len(vars)
			}
			args = append(args, -1-vars[t])
		} else {
			args = append(args, p.symbol(t))
		}
		sep, ok := get(toks, *at+1)
		if !ok {
			return Atom{}, &ParseError{line, fmt.Sprintf("unclosed `(` of %s", name)}
		}
		*at += 2
		if sep == ")" {
			break
		}
		if sep != "," {
			return Atom{}, &ParseError{line, fmt.Sprintf("expected `,` or `)`, found `%s`", sep)}
		}
	}
	id, err := p.pred(name, len(args), line)
	if err != nil {
		return Atom{}, err
	}
	return Atom{id, args}, nil
}

func (p *Program) parse(text string) *ParseError {
	for n, raw := range strings.Split(text, "\n") {
		line := strings.TrimSpace(raw)
		if line == "" || strings.HasPrefix(line, "%") {
			continue
		}
		toks := tokens(line)
		if toks[len(toks)-1] != "." {
			return &ParseError{n + 1, "a clause ends with `.`"}
		}
		vars := map[string]int{}
		at := 0
		head, err := p.atom(toks, &at, vars, n+1)
		if err != nil {
			return err
		}
		if toks[at] == "." {
			if len(vars) > 0 {
				return &ParseError{n + 1, "a fact has no variables"}
			}
			p.rels[head.pred].add(head.args)
			continue
		}
		if toks[at] != ":-" {
			return &ParseError{n + 1, fmt.Sprintf("expected `:-` or `.`, found `%s`", toks[at])}
		}
		at++
		var body []Atom
		for {
			a, err := p.atom(toks, &at, vars, n+1)
			if err != nil {
				return err
			}
			body = append(body, a)
			if toks[at] == "." {
				break
			}
			if toks[at] != "," {
				return &ParseError{n + 1, "expected `,` between atoms"}
			}
			at++
		}
		p.rules = append(p.rules, Rule{head, body, len(vars)})
	}
	return nil
}

type Fact struct {
	pred int
	row  []int
}

func (p *Program) join(rule *Rule, i, fresh int, lo, hi []int, env []int, out *[]Fact) {
	if i == len(rule.body) {
		row := make([]int, len(rule.head.args))
		for k, a := range rule.head.args {
			if a >= 0 {
				row[k] = a
			} else {
				row[k] = env[-1-a]
			}
		}
		*out = append(*out, Fact{rule.head.pred, row})
		return
	}
	atom := rule.body[i]
	rel := p.rels[atom.pred]
	start := 0
	if i == fresh {
		start = lo[atom.pred]
	}
	end := hi[atom.pred]
	col, want := -1, 0
	for c, a := range atom.args {
		v := a
		if a < 0 {
			v = env[-1-a]
		}
		if v >= 0 {
			col, want = c, v
			break
		}
	}
	var rows []int
	if col >= 0 {
		var ok bool
		rows, ok = rel.index[col][want]
		if !ok {
			return
		}
	} else {
		for r := start; r < end; r++ {
			rows = append(rows, r)
		}
	}
	for _, r := range rows {
		if r < start {
			continue
		}
		if r >= end {
			break
		}
		row := rel.rows[r]
		var bound []int
		ok := true
		for c, a := range atom.args {
			if a >= 0 {
				if row[c] != a {
					ok = false
					break
				}
			} else if env[-1-a] < 0 {
				env[-1-a] = row[c]
				bound = append(bound, -1-a)
			} else if env[-1-a] != row[c] {
				ok = false
				break
			}
		}
		if ok {
			p.join(rule, i+1, fresh, lo, hi, env, out)
		}
		for _, v := range bound {
			env[v] = -1
		}
	}
}

func (p *Program) run() int {
	lo := make([]int, len(p.rels))
	rounds := 0
	for {
		hi := make([]int, len(p.rels))
		same := true
		for i, r := range p.rels {
			hi[i] = len(r.rows)
			if hi[i] != lo[i] {
				same = false
			}
		}
		if same {
			break
		}
		rounds++
		var out []Fact
		for ri := range p.rules {
			rule := &p.rules[ri]
			for i, atom := range rule.body {
				if lo[atom.pred] < hi[atom.pred] {
					env := make([]int, rule.vars)
					for k := range env {
						env[k] = -1
					}
					p.join(rule, 0, i, lo, hi, env, &out)
				}
			}
		}
		for _, f := range out {
			p.rels[f.pred].add(f.row)
		}
		lo = hi
	}
	return rounds
}

func (p *Program) rel(name string) *Relation {
	return p.rels[p.preds[name]]
}

func generate() string {
	seed := 77
	lines := []string{"% a random graph", "path(X, Y) :- edge(X, Y).", "path(X, Z) :- path(X, Y), edge(Y, Z)."}
	nodes := 500
	for i := 0; i < 720; i++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		a := seed / 65536 % nodes
		seed = (seed*1103515245 + 12345) % 2147483648
		b := seed / 65536 % nodes
		lines = append(lines, fmt.Sprintf("edge(n%d, n%d).", a, b))
	}
	lines = append(lines, "reach(Y) :- path(n0, Y).", "loop(X) :- path(X, X).", "% a family tree, each person's parent earlier in the list")
	people := 2400
	for p := 1; p < people; p++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		lines = append(lines, fmt.Sprintf("parent(p%d, p%d).", p, seed/65536%p))
	}
	lines = append(lines, "person(X) :- parent(X, Y).", "sg(X, X) :- person(X).", "sg(X, Y) :- parent(X, A), sg(A, B), parent(Y, B).")
	return strings.Join(lines, "\n")
}

func main() {
	prog := newProgram()
	if e := prog.parse(generate()); e != nil {
		fmt.Printf("line %d: %s\n", e.line, e.text)
		return
	}
	rounds := prog.run()
	fmt.Printf("%d rules, %d rounds, %d symbols\n", len(prog.rules), rounds, len(prog.names))
	for _, r := range prog.rels {
		fmt.Printf("%s/%d: %d facts\n", r.name, r.arity, len(r.rows))
	}
	fmt.Printf("reached from n0: %d, looping nodes: %d\n", len(prog.rel("reach").rows), len(prog.rel("loop").rows))
	outDeg := map[string]int{}
	for _, row := range prog.rel("path").rows {
		outDeg[prog.names[row[0]]]++
	}
	var keys []string
	for k := range outDeg {
		keys = append(keys, k)
	}
	sort.Slice(keys, func(i, j int) bool {
		if outDeg[keys[i]] != outDeg[keys[j]] {
			return outDeg[keys[i]] > outDeg[keys[j]]
		}
		return keys[i] < keys[j]
	})
	for _, k := range keys[:5] {
		fmt.Printf("%s reaches %d\n", k, outDeg[k])
	}
	sg := prog.rel("sg")
	cousins := 0
	for _, row := range sg.rows {
		if row[0] != row[1] {
			cousins++
		}
	}
	fmt.Printf("same-generation pairs %d, of them cousins %d\n", len(sg.rows), cousins)
	for _, bad := range []string{"edge(a, b)", "edge(a b).", "edge(a).", "p(X) :- q(X) r(X).", "p(X)."} {
		p := newProgram()
		if e := p.parse("edge(x, y).\n" + bad); e != nil {
			fmt.Printf("`%s`: line %d: %s\n", bad, e.line, e.text)
		}
	}
}
