package main

import (
	"bufio"
	"fmt"
	"os"
	"sort"
	"strconv"
	"strings"
)

type Prod struct {
	lhs string
	rhs []string
}

type Grammar struct {
	name     string
	prods    []Prod
	symbols  []string
	nonterms map[string]bool
}

const (
	shift = iota
	reduce
	accept
)

type Action struct{ kind, arg int }

type Table struct {
	states    int
	action    []map[string]Action
	gotos     []map[string]int
	conflicts []string
}

type Set = map[string]bool

func sortedKeys(s Set) []string {
	out := make([]string, 0, len(s))
	for k := range s {
		out = append(out, k)
	}
	sort.Strings(out)
	return out
}

func union(a, b Set) Set {
	out := Set{}
	for k := range a {
		out[k] = true
	}
	for k := range b {
		out[k] = true
	}
	return out
}

func lines(text string) []string {
	ls := strings.Split(text, "\n")
	if len(ls) > 0 && ls[len(ls)-1] == "" {
		ls = ls[:len(ls)-1]
	}
	return ls
}

func parseGrammar(name, text string) Grammar {
	var prods []Prod
	nonterms := map[string]bool{}
	var symbols []string
	seen := map[string]bool{}
	for _, line := range lines(text) {
		if strings.TrimSpace(line) == "" {
			continue
		}
		sides := strings.Split(line, "->")
		lhs := strings.TrimSpace(sides[0])
		if len(prods) == 0 {
			prods = append(prods, Prod{"S'", []string{lhs}})
			nonterms["S'"] = true
		}
		nonterms[lhs] = true
		for _, alt := range strings.Split(sides[1], "|") {
			rhs := strings.Fields(alt)
			if len(rhs) == 1 && rhs[0] == "ε" {
				rhs = nil
			}
			prods = append(prods, Prod{lhs, rhs})
		}
	}
	for _, p := range prods {
		for _, s := range append([]string{p.lhs}, p.rhs...) {
			if !seen[s] {
				seen[s] = true
				symbols = append(symbols, s)
			}
		}
	}
	if !seen["$"] {
		symbols = append(symbols, "$")
	}
	return Grammar{name, prods, symbols, nonterms}
}

func (g *Grammar) nullable() Set {
	out := Set{}
	for changed := true; changed; {
		changed = false
		for _, p := range g.prods {
			if out[p.lhs] {
				continue
			}
			all := true
			for _, s := range p.rhs {
				if !out[s] {
					all = false
					break
				}
			}
			if all {
				out[p.lhs] = true
				changed = true
			}
		}
	}
	return out
}

func (g *Grammar) first(nullable Set) map[string]Set {
	first := map[string]Set{}
	for _, s := range g.symbols {
		if g.nonterms[s] {
			first[s] = Set{}
		} else {
			first[s] = Set{s: true}
		}
	}
	for changed := true; changed; {
		changed = false
		for _, p := range g.prods {
			acc := first[p.lhs]
			before := len(acc)
			for _, s := range p.rhs {
				acc = union(acc, first[s])
				if !nullable[s] {
					break
				}
			}
			if len(acc) != before {
				first[p.lhs] = acc
				changed = true
			}
		}
	}
	return first
}

func (g *Grammar) follow(nullable Set, first map[string]Set) map[string]Set {
	follow := map[string]Set{}
	for n := range g.nonterms {
		follow[n] = Set{}
	}
	follow["S'"] = Set{"$": true}
	for changed := true; changed; {
		changed = false
		for _, p := range g.prods {
			trailer := follow[p.lhs]
			for k := len(p.rhs) - 1; k >= 0; k-- {
				s := p.rhs[k]
				if g.nonterms[s] {
					merged := union(follow[s], trailer)
					if len(merged) != len(follow[s]) {
						follow[s] = merged
						changed = true
					}
					if nullable[s] {
						trailer = union(trailer, first[s])
					} else {
						trailer = first[s]
					}
				} else {
					trailer = Set{s: true}
				}
			}
		}
	}
	return follow
}

func item(p, dot int) int { return p*64 + dot }

func (g *Grammar) closure(kernel []int) []int {
	set := map[int]bool{}
	work := append([]int(nil), kernel...)
	for _, it := range kernel {
		set[it] = true
	}
	for head := 0; head < len(work); head++ {
		it := work[head]
		p := g.prods[it/64]
		dot := it % 64
		if dot < len(p.rhs) && g.nonterms[p.rhs[dot]] {
			for q, prod := range g.prods {
				if prod.lhs == p.rhs[dot] && !set[item(q, 0)] {
					set[item(q, 0)] = true
					work = append(work, item(q, 0))
				}
			}
		}
	}
	out := make([]int, 0, len(set))
	for k := range set {
		out = append(out, k)
	}
	sort.Ints(out)
	return out
}

func keyOf(items []int) string {
	parts := make([]string, len(items))
	for i, x := range items {
		parts[i] = strconv.Itoa(x)
	}
	return strings.Join(parts, ",")
}

type edge struct {
	sym string
	to  int
}

func show(a Action) string {
	switch a.kind {
	case shift:
		return fmt.Sprintf("s%d", a.arg)
	case reduce:
		return fmt.Sprintf("r%d", a.arg)
	}
	return "acc"
}

func build(g *Grammar) Table {
	nullable := g.nullable()
	first := g.first(nullable)
	follow := g.follow(nullable, first)
	states := [][]int{g.closure([]int{item(0, 0)})}
	index := map[string]int{keyOf(states[0]): 0}
	var trans [][]edge
	for s := 0; s < len(states); s++ {
		var edges []edge
		for _, sym := range g.symbols {
			var kernel []int
			for _, it := range states[s] {
				p := g.prods[it/64]
				dot := it % 64
				if dot < len(p.rhs) && p.rhs[dot] == sym {
					kernel = append(kernel, it+1)
				}
			}
			if len(kernel) == 0 {
				continue
			}
			target := g.closure(kernel)
			k := keyOf(target)
			t, ok := index[k]
			if !ok {
				t = len(states)
				index[k] = t
				states = append(states, target)
			}
			edges = append(edges, edge{sym, t})
		}
		trans = append(trans, edges)
	}
	var action []map[string]Action
	var gotos []map[string]int
	var conflicts []string
	for st, items := range states {
		row := map[string]Action{}
		gr := map[string]int{}
		for _, e := range trans[st] {
			if g.nonterms[e.sym] {
				gr[e.sym] = e.to
			} else {
				row[e.sym] = Action{shift, e.to}
			}
		}
		for _, it := range items {
			p := g.prods[it/64]
			if it%64 != len(p.rhs) {
				continue
			}
			if it/64 == 0 {
				row["$"] = Action{accept, 0}
				continue
			}
			for _, la := range sortedKeys(follow[p.lhs]) {
				if old, ok := row[la]; ok {
					kind := "reduce/reduce"
					if old.kind == shift {
						kind = "shift/reduce"
					}
					conflicts = append(conflicts, fmt.Sprintf("state %d on %s: %s (%s or r%d)", st, la, kind, show(old), it/64))
				} else {
					row[la] = Action{reduce, it / 64}
				}
			}
		}
		action = append(action, row)
		gotos = append(gotos, gr)
	}
	return Table{len(states), action, gotos, conflicts}
}

type Token struct {
	kind  string
	value int
}

const M = 1000003

func reduceVal(p int, vals []int, env map[string]int, names []string) int {
	switch p {
	case 1, 2:
		return 0
	case 3:
		env[names[0]] = vals[2]
		return vals[2]
	case 4:
		return (vals[0] + vals[2]) % M
	case 5:
		return ((vals[0]-vals[2])%M + M) % M
	case 7:
		return (vals[0] * vals[2]) % M
	case 8:
		if vals[2] == 0 {
			return 0
		}
		return vals[0] / vals[2]
	case 9:
		if vals[2] == 0 {
			return 0
		}
		return vals[0] % vals[2]
	case 11:
		return (M - vals[1]) % M
	case 12:
		return vals[1]
	case 13:
		return vals[0]
	case 14:
		return env[names[0]]
	}
	return vals[0]
}

type SyntaxError struct {
	pos      int
	found    string
	expected []string
}

func runProgram(g *Grammar, t *Table, toks []Token, env map[string]int) (int, *SyntaxError) {
	states := []int{0}
	vals := []int{0}
	names := []string{""}
	pos, stmts := 0, 0
	for {
		tok := Token{"$", 0}
		if pos < len(toks) {
			tok = toks[pos]
		}
		st := states[len(states)-1]
		act, ok := t.action[st][tok.kind]
		if !ok {
			var exp []string
			for k := range t.action[st] {
				exp = append(exp, k)
			}
			sort.Strings(exp)
			return 0, &SyntaxError{pos, tok.kind, exp}
		}
		switch act.kind {
		case shift:
			states = append(states, act.arg)
			vals = append(vals, tok.value)
			if tok.kind == "id" {
				names = append(names, "v"+strconv.Itoa(tok.value))
			} else {
				names = append(names, "")
			}
			pos++
		case reduce:
			p := act.arg
			n := len(g.prods[p].rhs)
			base := len(states) - n
			v := reduceVal(p, vals[base:], env, names[base:])
			if p == 3 {
				stmts++
			}
			states = states[:base]
			vals = vals[:base]
			names = names[:base]
			states = append(states, t.gotos[states[base-1]][g.prods[p].lhs])
			vals = append(vals, v)
			names = append(names, "")
		case accept:
			return stmts, nil
		}
	}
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

func genExpr(rng *Rng, depth int, out *[]Token) {
	lim := 10
	if depth > 6 {
		lim = 3
	}
	k := rng.below(lim)
	switch {
	case k == 0:
		*out = append(*out, Token{"num", rng.below(1000)})
	case k == 1:
		*out = append(*out, Token{"id", rng.below(20)})
	case k == 2:
		*out = append(*out, Token{"-", 0})
		genExpr(rng, depth+1, out)
	case k < 5:
		*out = append(*out, Token{"(", 0})
		genExpr(rng, depth+1, out)
		*out = append(*out, Token{")", 0})
	default:
		genExpr(rng, depth+1, out)
		ops := []string{"+", "-", "*", "/", "%"}
		*out = append(*out, Token{ops[rng.below(5)], 0})
		genExpr(rng, depth+1, out)
	}
}

const EXPR = `P -> P L | L
L -> id = E ;
E -> E + T | E - T | T
T -> T * F | T / F | T % F | F
F -> - F | ( E ) | num | id
`

const POINTER = `S -> L = R | R
L -> * R | id
R -> L
`

const DANGLING = `S -> if c S | if c S else S | x
`

const LISTS = `A -> B A | ε
B -> ( A ) | a
`

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	grammars := [][2]string{{"expressions", EXPR}, {"pointers", POINTER}, {"dangling else", DANGLING}, {"nested lists", LISTS}}
	for _, gt := range grammars {
		name := gt[0]
		g := parseGrammar(name, gt[1])
		nullable := g.nullable()
		first := g.first(nullable)
		follow := g.follow(nullable, first)
		t := build(&g)
		fmt.Fprintf(w, "%s: %d productions, %d states, %d conflicts\n", name, len(g.prods), t.states, len(t.conflicts))
		for _, n := range g.symbols {
			if g.nonterms[n] && n != "S'" {
				fmt.Fprintf(w, "  FIRST(%s) = %s   FOLLOW(%s) = %s\n", n, strings.Join(sortedKeys(first[n]), " "), n, strings.Join(sortedKeys(follow[n]), " "))
			}
		}
		for _, c := range t.conflicts {
			fmt.Fprintf(w, "  conflict: %s\n", c)
		}
		shifts, reduces := 0, 0
		for _, row := range t.action {
			for _, a := range row {
				if a.kind == shift {
					shifts++
				} else if a.kind == reduce {
					reduces++
				}
			}
		}
		fmt.Fprintf(w, "  %d shifts, %d reduces\n", shifts, reduces)
	}
	g := parseGrammar("expressions", EXPR)
	t := build(&g)
	rng := &Rng{7777777}
	env := map[string]int{}
	totalTokens, totalStmts := 0, 0
	for round := 0; round < 400; round++ {
		var toks []Token
		for s := 0; s < 400; s++ {
			toks = append(toks, Token{"id", rng.below(20)})
			toks = append(toks, Token{"=", 0})
			genExpr(rng, 0, &toks)
			toks = append(toks, Token{";", 0})
		}
		if round%100 == 99 {
			m := len(toks) / 2
			toks = append(toks[:m], toks[m+1:]...)
		}
		totalTokens += len(toks)
		n, e := runProgram(&g, &t, toks, env)
		if e != nil {
			fmt.Fprintf(w, "round %d: syntax error at token %d: found %s, expected %s\n", round, e.pos, e.found, strings.Join(e.expected, " "))
			continue
		}
		totalStmts += n
	}
	fmt.Fprintf(w, "%d statements over %d tokens\n", totalStmts, totalTokens)
	h := 0
	for k := 0; k < 20; k++ {
		v := env["v"+strconv.Itoa(k)]
		h = (h*131 + v) % M
		if k < 5 {
			fmt.Fprintf(w, "v%d = %d\n", k, v)
		}
	}
	fmt.Fprintf(w, "env hash %d\n", h)
}
