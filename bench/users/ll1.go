package main

import (
	"fmt"
	"sort"
	"strings"
)

type GrammarError struct {
	line int
	msg  string
}

type Prod struct {
	lhs string
	rhs []string
}

type Grammar struct {
	prods    []Prod
	nonterms []string
	alts     map[string][]int
}

type Set map[string]bool

func (s Set) add(t string) bool {
	if s[t] {
		return false
	}
	s[t] = true
	return true
}

func (s Set) sorted() []string {
	out := make([]string, 0, len(s))
	for k := range s {
		out = append(out, k)
	}
	sort.Strings(out)
	return out
}

type Analysis struct {
	nullable  Set
	first     map[string]Set
	follow    map[string]Set
	table     map[string]map[string]int
	conflicts []string
}

type Rng struct{ state int }

func (r *Rng) next(n int) int {
	r.state = (r.state*1103515245 + 12345) % 2147483648
	return r.state / 65536 % n
}

func readGrammar(text string) (Grammar, *GrammarError) {
	g := Grammar{alts: map[string][]int{}}
	for i, line := range strings.Split(strings.TrimSuffix(text, "\n"), "\n") {
		if strings.TrimSpace(line) == "" {
			continue
		}
		parts := strings.Split(line, "->")
		if len(parts) != 2 {
			return g, &GrammarError{i + 1, "expected `->`"}
		}
		lhs := strings.TrimSpace(parts[0])
		if lhs == "" || strings.Contains(lhs, " ") {
			return g, &GrammarError{i + 1, "the left side must be one name"}
		}
		if _, ok := g.alts[lhs]; !ok {
			g.nonterms = append(g.nonterms, lhs)
			g.alts[lhs] = nil
		}
		for _, alt := range strings.Split(parts[1], "|") {
			words := strings.Fields(alt)
			if len(words) == 0 {
				return g, &GrammarError{i + 1, "an empty alternative (write eps)"}
			}
			rhs := words
			if len(words) == 1 && words[0] == "eps" {
				rhs = nil
			}
			g.alts[lhs] = append(g.alts[lhs], len(g.prods))
			g.prods = append(g.prods, Prod{lhs, rhs})
		}
	}
	if len(g.prods) == 0 {
		return g, &GrammarError{1, "no productions"}
	}
	return g, nil
}

func firstOf(g *Grammar, a *Analysis, syms []string) (Set, bool) {
	out := Set{}
	for _, s := range syms {
		if _, ok := g.alts[s]; !ok {
			out.add(s)
			return out, false
		}
		for t := range a.first[s] {
			out.add(t)
		}
		if !a.nullable[s] {
			return out, false
		}
	}
	return out, true
}

func analyse(g *Grammar) *Analysis {
	a := &Analysis{nullable: Set{}, first: map[string]Set{}, follow: map[string]Set{}, table: map[string]map[string]int{}}
	for _, n := range g.nonterms {
		a.first[n] = Set{}
		a.follow[n] = Set{}
		a.table[n] = map[string]int{}
	}
	a.follow[g.nonterms[0]].add("$")
	changed := true
	for changed {
		changed = false
		for _, p := range g.prods {
			f, nul := firstOf(g, a, p.rhs)
			for t := range f {
				if a.first[p.lhs].add(t) {
					changed = true
				}
			}
			if nul && a.nullable.add(p.lhs) {
				changed = true
			}
		}
	}
	changed = true
	for changed {
		changed = false
		for _, p := range g.prods {
			for i, s := range p.rhs {
				if _, ok := g.alts[s]; !ok {
					continue
				}
				f, nul := firstOf(g, a, p.rhs[i+1:])
				for t := range f {
					if a.follow[s].add(t) {
						changed = true
					}
				}
				if nul {
					for _, t := range a.follow[p.lhs].sorted() {
						if a.follow[s].add(t) {
							changed = true
						}
					}
				}
			}
		}
	}
	for k, p := range g.prods {
		f, nul := firstOf(g, a, p.rhs)
		look := Set{}
		for t := range f {
			look[t] = true
		}
		if nul {
			for t := range a.follow[p.lhs] {
				look[t] = true
			}
		}
		for _, t := range look.sorted() {
			if old, ok := a.table[p.lhs][t]; ok {
				a.conflicts = append(a.conflicts, fmt.Sprintf("%s on `%s`: %d and %d", p.lhs, t, old, k))
			} else {
				a.table[p.lhs][t] = k
			}
		}
	}
	return a
}

func showSet(s Set) string { return "[" + strings.Join(s.sorted(), " ") + "]" }

type Outcome struct {
	ok    bool
	steps int
	msg   string
}

func parse(g *Grammar, a *Analysis, toks []string) Outcome {
	stack := []string{"$", g.nonterms[0]}
	pos, steps := 0, 0
	for len(stack) > 0 {
		top := stack[len(stack)-1]
		stack = stack[:len(stack)-1]
		look := "$"
		if pos < len(toks) {
			look = toks[pos]
		}
		if top == "$" {
			if look == "$" {
				return Outcome{true, steps, ""}
			}
			return Outcome{false, steps, fmt.Sprintf("token %d `%s`: expected the end", pos+1, look)}
		}
		row, ok := a.table[top]
		if !ok {
			if top != look {
				return Outcome{false, steps, fmt.Sprintf("token %d `%s`: expected `%s`", pos+1, look, top)}
			}
			pos++
			continue
		}
		k, ok := row[look]
		if !ok {
			keys := make([]string, 0, len(row))
			for t := range row {
				keys = append(keys, t)
			}
			sort.Strings(keys)
			return Outcome{false, steps, fmt.Sprintf("token %d `%s`: %s expects one of %s", pos+1, look, top, strings.Join(keys, " "))}
		}
		steps += k + 1
		rhs := g.prods[k].rhs
		for j := range rhs {
			stack = append(stack, rhs[len(rhs)-1-j])
		}
	}
	return Outcome{false, steps, "stack ran out"}
}

func derive(g *Grammar, sym string, depth int, rng *Rng, out []string) []string {
	alts, ok := g.alts[sym]
	if !ok {
		return append(out, sym)
	}
	var k int
	if depth > 7 {
		k = alts[len(alts)-1]
	} else {
		k = alts[rng.next(len(alts))]
	}
	for _, s := range g.prods[k].rhs {
		out = derive(g, s, depth+1, rng, out)
	}
	return out
}

func main() {
	statements := `prog -> stmt prog | eps
stmt -> if expr then stmt | { prog } | print expr ; | id = expr ;
expr -> term rest
rest -> + term rest | - term rest | eps
term -> factor more
more -> * factor more | / factor more | eps
factor -> ( expr ) | - factor | id | num
`
	left := `e -> e + t | t
t -> t * f | f
f -> ( e ) | id
`
	broken := "s -> a b\nb => c\n"
	g, _ := readGrammar(statements)
	a := analyse(&g)
	for _, n := range g.nonterms {
		nl := ""
		if a.nullable[n] {
			nl = " nullable"
		}
		fmt.Printf("%s: first %s follow %s%s\n", n, showSet(a.first[n]), showSet(a.follow[n]), nl)
	}
	fmt.Printf("%d productions, %d conflicts\n", len(g.prods), len(a.conflicts))
	lg, _ := readGrammar(left)
	la := analyse(&lg)
	for _, c := range la.conflicts {
		fmt.Printf("conflict: %s\n", c)
	}
	bad, e := readGrammar(broken)
	if e != nil {
		fmt.Printf("grammar error on line %d: %s\n", e.line, e.msg)
		bad = Grammar{}
	}
	fmt.Printf("broken grammar read: %d productions\n", len(bad.prods))
	rng := &Rng{4242}
	ok, steps, tokens := 0, 0, 0
	reasons := map[string]int{}
	for i := 0; i < 400000; i++ {
		toks := derive(&g, "prog", 0, rng, nil)
		if len(toks) > 0 {
			switch rng.next(4) {
			case 0:
				at := rng.next(len(toks))
				toks = append(toks[:at], toks[at+1:]...)
			case 1:
				at := rng.next(len(toks))
				toks = append(toks[:at+1], toks[at:]...)
			}
		}
		tokens += len(toks)
		res := parse(&g, a, toks)
		steps += res.steps
		if res.ok {
			ok++
		} else {
			why := strings.Split(res.msg, ": ")[1]
			reasons[why]++
			if i%40000 == 1 {
				fmt.Printf("%s\n  %s\n", strings.Join(toks, " "), res.msg)
			}
		}
	}
	fmt.Printf("%d of 400000 parsed, %d tokens, %d steps\n", ok, tokens, steps)
	keys := make([]string, 0, len(reasons))
	for k := range reasons {
		keys = append(keys, k)
	}
	sort.Slice(keys, func(i, j int) bool {
		if reasons[keys[i]] != reasons[keys[j]] {
			return reasons[keys[i]] > reasons[keys[j]]
		}
		return keys[i] < keys[j]
	})
	for _, r := range keys[:8] {
		fmt.Printf("%6d %s\n", reasons[r], r)
	}
}
