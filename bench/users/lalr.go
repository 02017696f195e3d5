package main

import (
	"bufio"
	"fmt"
	"os"
	"sort"
	"strings"
)

const (
	aPick = iota
	aBin
	aNeg
	aLeaf
	aCall
	aEmpty
	aSum
	aAccept
)

type act struct{ kind, arg int }

type prod struct {
	lhs int
	rhs []int
	act act
}

type grammar struct {
	names []string
	nterm int
	prods []prod
}

const M = 1000003

func applyOp(f, a, b int) int {
	switch f {
	case 0:
		return (a + b) % M
	case 1:
		return (a - b + M) % M
	case 2:
		return a * b % M
	case 3:
		if a > b {
			return a
		}
		return b
	case 4:
		return (a*3 + b) % M
	}
	return (a ^ b) % M
}

type rng struct{ state int }

func (r *rng) next(n int) int {
	r.state = (r.state*1103515245 + 12345) % 2147483648
	return (r.state / 65536) % n
}

func makeGrammar(r *rng, ambiguous bool) *grammar {
	names := []string{"$", "num", "id", "(", ")", ",", "-"}
	ops := map[int]int{}
	levels := 1
	if !ambiguous {
		levels = 3 + r.next(4)
	}
	var levelOps [][]int
	for l := 0; l < levels; l++ {
		var these []int
		n := 1 + r.next(2)
		for k := 0; k < n; k++ {
			ops[len(names)] = r.next(6)
			these = append(these, len(names))
			names = append(names, fmt.Sprintf("op%d", len(names)-7))
		}
		levelOps = append(levelOps, these)
	}
	g := &grammar{nterm: len(names)}
	add := func(lhs int, rhs []int, a act) { g.prods = append(g.prods, prod{lhs, rhs, a}) }
	start := len(names)
	names = append(names, "S'")
	first := len(names)
	for l := 0; l < levels; l++ {
		names = append(names, fmt.Sprintf("E%d", l))
	}
	unary := len(names)
	names = append(names, "U")
	atom := len(names)
	names = append(names, "A")
	args := len(names)
	names = append(names, "Args")
	list := len(names)
	names = append(names, "List")
	add(start, []int{first}, act{aAccept, 0})
	if ambiguous {
		for _, op := range levelOps[0] {
			add(first, []int{first, op, first}, act{aBin, ops[op]})
		}
		add(first, []int{unary}, act{aPick, 0})
	} else {
		for l := 0; l < levels; l++ {
			me := first + l
			below := unary
			if l+1 < levels {
				below = me + 1
			}
			left := r.next(2) == 0
			for _, op := range levelOps[l] {
				if left {
					add(me, []int{me, op, below}, act{aBin, ops[op]})
				} else {
					add(me, []int{below, op, me}, act{aBin, ops[op]})
				}
			}
			add(me, []int{below}, act{aPick, 0})
		}
	}
	add(unary, []int{6, unary}, act{aNeg, 0})
	add(unary, []int{atom}, act{aPick, 0})
	add(atom, []int{1}, act{aLeaf, 0})
	add(atom, []int{2}, act{aLeaf, 0})
	add(atom, []int{3, first, 4}, act{aPick, 1})
	add(atom, []int{2, 3, args, 4}, act{aCall, 0})
	add(args, []int{}, act{aEmpty, 0})
	add(args, []int{list}, act{aPick, 0})
	add(list, []int{first}, act{aPick, 0})
	add(list, []int{list, 5, first}, act{aSum, 0})
	g.names = names
	return g
}

type firsts struct {
	sets     []int
	nullable []bool
}

func firstSets(g *grammar) *firsts {
	n := len(g.names)
	f := &firsts{make([]int, n), make([]bool, n)}
	for t := 0; t < g.nterm; t++ {
		f.sets[t] = 1 << t
	}
	for changed := true; changed; {
		changed = false
		for _, p := range g.prods {
			acc := f.sets[p.lhs]
			allNull := true
			for _, s := range p.rhs {
				acc |= f.sets[s]
				if !f.nullable[s] {
					allNull = false
					break
				}
			}
			if acc != f.sets[p.lhs] {
				f.sets[p.lhs] = acc
				changed = true
			}
			if allNull && !f.nullable[p.lhs] {
				f.nullable[p.lhs] = true
				changed = true
			}
		}
	}
	return f
}

func (f *firsts) ofSeq(syms []int, from, thenLa int) int {
	acc := 0
	for k := from; k < len(syms); k++ {
		acc |= f.sets[syms[k]]
		if !f.nullable[syms[k]] {
			return acc
		}
	}
	return acc | thenLa
}

func afterDot(g *grammar, it int) (int, bool) {
	rhs := g.prods[it/32].rhs
	if it%32 < len(rhs) {
		return rhs[it%32], true
	}
	return 0, false
}

func closure0(g *grammar, kernel []int) []int {
	items := append([]int(nil), kernel...)
	added := map[int]bool{}
	for k := 0; k < len(items); k++ {
		if s, ok := afterDot(g, items[k]); ok && s >= g.nterm && !added[s] {
			added[s] = true
			for p, pr := range g.prods {
				if pr.lhs == s {
					items = append(items, p*32)
				}
			}
		}
	}
	return items
}

type edge struct{ sym, to int }

type automaton struct {
	kernels [][]int
	gotos   [][]edge
}

func keyOf(k []int) string {
	parts := make([]string, len(k))
	for i, x := range k {
		parts[i] = fmt.Sprint(x)
	}
	return strings.Join(parts, ",")
}

func buildLR0(g *grammar) *automaton {
	a := &automaton{kernels: [][]int{{0}}}
	index := map[string]int{keyOf(a.kernels[0]): 0}
	for s := 0; s < len(a.kernels); s++ {
		items := closure0(g, a.kernels[s])
		var order []int
		moved := map[int][]int{}
		for _, it := range items {
			if x, ok := afterDot(g, it); ok {
				if _, seen := moved[x]; !seen {
					order = append(order, x)
					moved[x] = []int{}
				}
				moved[x] = append(moved[x], it+1)
			}
		}
		var edges []edge
		for _, x := range order {
			kernel := moved[x]
			sort.Ints(kernel)
			key := keyOf(kernel)
			t, ok := index[key]
			if !ok {
				t = len(a.kernels)
				index[key] = t
				a.kernels = append(a.kernels, kernel)
			}
			edges = append(edges, edge{x, t})
		}
		a.gotos = append(a.gotos, edges)
	}
	return a
}

func gotoOf(a *automaton, s, x int) int {
	for _, e := range a.gotos[s] {
		if e.sym == x {
			return e.to
		}
	}
	return -1
}

type lritem struct{ it, la int }

func closure1(g *grammar, f *firsts, seed []lritem) []lritem {
	items := append([]lritem(nil), seed...)
	at := map[int]int{}
	for k, p := range items {
		at[p.it] = k
	}
	for changed := true; changed; {
		changed = false
		for k := 0; k < len(items); k++ {
			it, la := items[k].it, items[k].la
			b, ok := afterDot(g, it)
			if !ok || b < g.nterm {
				continue
			}
			want := f.ofSeq(g.prods[it/32].rhs, it%32+1, la)
			for p, pr := range g.prods {
				if pr.lhs != b {
					continue
				}
				fresh := p * 32
				if j, ok := at[fresh]; ok {
					merged := items[j].la | want
					if merged != items[j].la {
						items[j].la = merged
						changed = true
					}
				} else {
					at[fresh] = len(items)
					items = append(items, lritem{fresh, want})
					changed = true
				}
			}
		}
	}
	return items
}

type link struct{ s, k, t, kt int }

func lalrLookaheads(g *grammar, f *firsts, a *automaton) ([][]int, int, int) {
	probe := 1 << g.nterm
	sets := make([][]int, len(a.kernels))
	for s := range sets {
		sets[s] = make([]int, len(a.kernels[s]))
	}
	sets[0][0] = 1
	var links []link
	for s, kern := range a.kernels {
		for k, kit := range kern {
			for _, p := range closure1(g, f, []lritem{{kit, probe}}) {
				x, ok := afterDot(g, p.it)
				if !ok {
					continue
				}
				t := gotoOf(a, s, x)
				kt := -1
				for i, v := range a.kernels[t] {
					if v == p.it+1 {
						kt = i
						break
					}
				}
				if kt < 0 {
					continue
				}
				if p.la&probe != 0 {
					links = append(links, link{s, k, t, kt})
				}
				sets[t][kt] |= p.la &^ probe
			}
		}
	}
	passes := 0
	for changed := true; changed; {
		changed = false
		passes++
		for _, l := range links {
			merged := sets[l.t][l.kt] | sets[l.s][l.k]
			if merged != sets[l.t][l.kt] {
				sets[l.t][l.kt] = merged
				changed = true
			}
		}
	}
	return sets, passes, len(links)
}

const (
	shift = iota
	reduce
	done
)

type action struct{ kind, arg int }

type table struct {
	actions []map[int]action
	gotos   []map[int]int
	sr, rr  int
}

func buildTable(g *grammar, f *firsts, a *automaton, sets [][]int) *table {
	t := &table{}
	for s, kern := range a.kernels {
		acts := map[int]action{}
		gt := map[int]int{}
		for _, e := range a.gotos[s] {
			if e.sym < g.nterm {
				acts[e.sym] = action{shift, e.to}
			} else {
				gt[e.sym] = e.to
			}
		}
		seed := make([]lritem, len(kern))
		for k := range kern {
			seed[k] = lritem{kern[k], sets[s][k]}
		}
		for _, p := range closure1(g, f, seed) {
			if _, ok := afterDot(g, p.it); ok {
				continue
			}
			pr := p.it / 32
			for x := 0; x < g.nterm; x++ {
				if p.la&(1<<x) == 0 {
					continue
				}
				mine := action{reduce, pr}
				if pr == 0 {
					mine = action{done, 0}
				}
				cur, ok := acts[x]
				if !ok {
					acts[x] = mine
					continue
				}
				if cur.kind == shift {
					t.sr++
				} else if cur.kind == reduce && cur.arg > pr {
					t.rr++
					acts[x] = mine
				} else {
					t.rr++
				}
			}
		}
		t.actions = append(t.actions, acts)
		t.gotos = append(t.gotos, gt)
	}
	return t
}

type token struct{ sym, value int }

func reduceValue(p prod, v []int) int {
	switch p.act.kind {
	case aPick:
		return v[p.act.arg]
	case aBin:
		return applyOp(p.act.arg, v[0], v[2])
	case aNeg:
		return (M - v[1]) % M
	case aLeaf:
		return v[0]
	case aCall:
		return (v[0]*7 + v[2]) % M
	case aEmpty:
		return 0
	case aSum:
		return (v[0] + v[2]) % M
	}
	return v[0]
}

type syntaxError struct {
	at       int
	found    string
	expected []string
}

func parse(g *grammar, t *table, input []token) (int, *syntaxError) {
	states := []int{0}
	var vals []int
	k := 0
	for {
		tok := token{0, 0}
		if k < len(input) {
			tok = input[k]
		}
		s := states[len(states)-1]
		a, ok := t.actions[s][tok.sym]
		if !ok {
			var keys []int
			for x := range t.actions[s] {
				keys = append(keys, x)
			}
			sort.Ints(keys)
			var exp []string
			for _, x := range keys {
				exp = append(exp, g.names[x])
			}
			return 0, &syntaxError{k, g.names[tok.sym], exp}
		}
		switch a.kind {
		case shift:
			states = append(states, a.arg)
			vals = append(vals, tok.value)
			k++
		case reduce:
			p := g.prods[a.arg]
			n := len(p.rhs)
			v := reduceValue(p, vals[len(vals)-n:])
			states = states[:len(states)-n]
			vals = vals[:len(vals)-n]
			states = append(states, t.gotos[states[len(states)-1]][p.lhs])
			vals = append(vals, v)
		case done:
			return vals[len(vals)-1], nil
		}
	}
}

func shortest(g *grammar) []int {
	depth := make([]int, len(g.names))
	for s := range depth {
		if s >= g.nterm {
			depth[s] = 1000
		}
	}
	for changed := true; changed; {
		changed = false
		for _, p := range g.prods {
			d := 0
			for _, s := range p.rhs {
				if depth[s] > d {
					d = depth[s]
				}
			}
			if d+1 < depth[p.lhs] {
				depth[p.lhs] = d + 1
				changed = true
			}
		}
	}
	return depth
}

func derive(g *grammar, byLhs map[int][]int, depth []int, sym, budget int, r *rng, out *[]token) int {
	if sym < g.nterm {
		v := 0
		switch sym {
		case 1:
			v = r.next(1000)
		case 2:
			v = r.next(50) * 37 % M
		}
		*out = append(*out, token{sym, v})
		return v
	}
	choices := byLhs[sym]
	pick := choices[r.next(len(choices))]
	if budget <= 0 {
		for _, p := range choices {
			ok := true
			for _, s := range g.prods[p].rhs {
				if depth[s] >= depth[sym] {
					ok = false
					break
				}
			}
			if ok {
				pick = p
				break
			}
		}
	}
	p := g.prods[pick]
	vals := make([]int, len(p.rhs))
	for k, s := range p.rhs {
		vals[k] = derive(g, byLhs, depth, s, budget-1, r, out)
	}
	return reduceValue(p, vals)
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	r := &rng{2718}
	for round := 0; round < 5; round++ {
		g := makeGrammar(r, round == 4)
		f := firstSets(g)
		a := buildLR0(g)
		sets, passes, links := lalrLookaheads(g, f, a)
		t := buildTable(g, f, a, sets)
		entries := 0
		for s := range t.actions {
			entries += len(t.actions[s]) + len(t.gotos[s])
		}
		fmt.Fprintf(w, "grammar %d: %d terminals, %d nonterminals, %d productions; %d states, %d propagation links settled in %d passes, %d table entries, %d shift/reduce and %d reduce/reduce conflicts\n",
			round, g.nterm, len(g.names)-g.nterm, len(g.prods), len(a.kernels), links, passes, entries, t.sr, t.rr)
		byLhs := map[int][]int{}
		for p := 1; p < len(g.prods); p++ {
			byLhs[g.prods[p].lhs] = append(byLhs[g.prods[p].lhs], p)
		}
		depth := shortest(g)
		agree, differ, tokens, rejected, still, shown := 0, 0, 0, 0, 0, 0
		for n := 0; n < 1500; n++ {
			var input []token
			want := derive(g, byLhs, depth, g.nterm+1, 6+n%9, r, &input)
			tokens += len(input)
			got, err := parse(g, t, input)
			if err != nil {
				differ++
				continue
			}
			if got == want {
				agree++
			} else {
				differ++
			}
			bad := append([]token(nil), input...)
			at := r.next(len(bad))
			if r.next(2) == 0 {
				bad = append(bad[:at], bad[at+1:]...)
			} else {
				x := bad[r.next(len(bad))]
				bad = append(bad[:at], append([]token{x}, bad[at:]...)...)
			}
			if _, err := parse(g, t, bad); err != nil {
				rejected++
				if shown < 2 {
					shown++
					fmt.Fprintf(w, "  input %d: at token %d found %s, expected %s\n", n, err.at, err.found, strings.Join(err.expected, " "))
				}
				continue
			}
			still++
		}
		fmt.Fprintf(w, "  %d tokens: %d parsed to the derived value, %d not; damaged: %d rejected, %d still valid\n", tokens, agree, differ, rejected, still)
	}
}
