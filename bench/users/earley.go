package main

import (
	"fmt"
	"strings"
)

type Rule struct {
	lhs string
	rhs []string
}

type Grammar struct {
	rules    []Rule
	byLhs    map[string][]int
	nullable map[string]bool
}

func grammar() Grammar {
	text := `
Start -> Prog
Prog -> Stmt Prog
Prog -> Stmt
Stmt -> id = Expr ;
Stmt -> if ( Expr ) Stmt
Stmt -> if ( Expr ) Stmt else Stmt
Stmt -> { List }
List -> Stmt List
List ->
Expr -> Expr + Term
Expr -> Term
Term -> Term * Factor
Term -> Factor
Factor -> id
Factor -> num
Factor -> ( Expr )
`
	g := Grammar{byLhs: map[string][]int{}, nullable: map[string]bool{}}
	for _, line := range strings.Split(text, "\n") {
		parts := strings.Split(line, "->")
		if len(parts) != 2 {
			continue
		}
		lhs := strings.TrimSpace(parts[0])
		g.byLhs[lhs] = append(g.byLhs[lhs], len(g.rules))
		g.rules = append(g.rules, Rule{lhs, strings.Fields(parts[1])})
	}
	for changed := true; changed; {
		changed = false
		for _, r := range g.rules {
			if g.nullable[r.lhs] {
				continue
			}
			all := true
			for _, s := range r.rhs {
				if !g.nullable[s] {
					all = false
				}
			}
			if all {
				g.nullable[r.lhs] = true
				changed = true
			}
		}
	}
	return g
}

func next(seed *int) int {
	*seed = (*seed*1103515245 + 12345) % 2147483648
	return *seed / 65536
}

func derive(g *Grammar, sym string, depth int, seed *int, out *[]string) {
	ids, ok := g.byLhs[sym]
	if !ok {
		*out = append(*out, sym)
		return
	}
	r := ids[next(seed)%len(ids)]
	if depth > 5 {
		if sym == "Stmt" || sym == "Factor" {
			r = ids[0]
		} else {
			r = ids[len(ids)-1]
		}
	}
	for _, s := range g.rules[r].rhs {
		derive(g, s, depth+1, seed, out)
	}
}

type Item struct{ r, d, o int }

func recognise(g *Grammar, toks []string, itemsSeen *int) (bool, int) {
	n := len(toks)
	chart := make([][]Item, n+1)
	seen := make([]map[Item]bool, n+1)
	for i := range seen {
		seen[i] = map[Item]bool{}
	}
	add := func(i int, it Item) {
		if !seen[i][it] {
			seen[i][it] = true
			chart[i] = append(chart[i], it)
		}
	}
	add(0, Item{0, 0, 0})
	reached := 0
	for i := 0; i <= n; i++ {
		if len(chart[i]) == 0 {
			break
		}
		reached = i
		for j := 0; j < len(chart[i]); j++ {
			it := chart[i][j]
			rule := g.rules[it.r]
			if it.d < len(rule.rhs) {
				sym := rule.rhs[it.d]
				if ids, ok := g.byLhs[sym]; ok {
					for _, r2 := range ids {
						add(i, Item{r2, 0, i})
					}
					if g.nullable[sym] {
						add(i, Item{it.r, it.d + 1, it.o})
					}
				} else if i < n && toks[i] == sym {
					add(i+1, Item{it.r, it.d + 1, it.o})
				}
			} else {
				for k := 0; k < len(chart[it.o]); k++ {
					p := chart[it.o][k]
					rhs := g.rules[p.r].rhs
					if p.d < len(rhs) && rhs[p.d] == rule.lhs {
						add(i, Item{p.r, p.d + 1, p.o})
					}
				}
			}
		}
		*itemsSeen += len(chart[i])
	}
	return seen[n][Item{0, 1, 0}], reached
}

func main() {
	g := grammar()
	fmt.Printf("rules %d, nullable %d\n", len(g.rules), len(g.nullable))
	seed := 17
	accepted, brokenAccepted, items, tokens := 0, 0, 0, 0
	var fails []string
	for k := 0; k < 6000; k++ {
		var toks []string
		m := 1 + next(&seed)%3
		for s := 0; s < m; s++ {
			derive(&g, "Stmt", 0, &seed, &toks)
		}
		broken := k%3 == 2
		if broken {
			at := next(&seed) % len(toks)
			if next(&seed)%2 == 0 || at+1 >= len(toks) {
				toks = append(toks[:at], toks[at+1:]...)
			} else {
				toks[at], toks[at+1] = toks[at+1], toks[at]
			}
		}
		tokens += len(toks)
		ok, reached := recognise(&g, toks, &items)
		if ok {
			accepted++
			if broken {
				brokenAccepted++
			}
		} else if len(fails) < 4 {
			lo, hi := reached-3, reached+1
			if lo < 0 {
				lo = 0
			}
			if hi > len(toks) {
				hi = len(toks)
			}
			fails = append(fails, fmt.Sprintf("%d tokens, stuck at %d: %s", len(toks), reached, strings.Join(toks[lo:hi], " ")))
		}
	}
	fmt.Printf("sentences 6000, tokens %d, accepted %d, broken yet accepted %d\n", tokens, accepted, brokenAccepted)
	fmt.Printf("items %d\n", items)
	for _, f := range fails {
		fmt.Printf("  %s\n", f)
	}
}
