package main

import "fmt"

type Clause struct{ a, b int }

type Rng struct{ seed int }

func (r *Rng) next(n int) int {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return (r.seed / 65536) % n
}

func node(lit int) int {
	if lit > 0 {
		return 2 * (lit - 1)
	}
	return 2*(-lit-1) + 1
}

func components(adj [][]int) ([]int, int) {
	n := len(adj)
	index := make([]int, n)
	for i := range index {
		index[i] = -1
	}
	low := make([]int, n)
	onStack := make([]bool, n)
	comp := make([]int, n)
	for i := range comp {
		comp[i] = -1
	}
	edgeAt := make([]int, n)
	stack := []int{}
	walk := []int{}
	counter, count := 0, 0
	for s := 0; s < n; s++ {
		if index[s] >= 0 {
			continue
		}
		index[s] = counter
		low[s] = counter
		counter++
		stack = append(stack, s)
		onStack[s] = true
		walk = append(walk, s)
		for len(walk) > 0 {
			v := walk[len(walk)-1]
			if edgeAt[v] < len(adj[v]) {
				w := adj[v][edgeAt[v]]
				edgeAt[v]++
				if index[w] < 0 {
					index[w] = counter
					low[w] = counter
					counter++
					stack = append(stack, w)
					onStack[w] = true
					walk = append(walk, w)
				} else if onStack[w] && index[w] < low[v] {
					low[v] = index[w]
				}
				continue
			}
			walk = walk[:len(walk)-1]
			if len(walk) > 0 {
				u := walk[len(walk)-1]
				if low[v] < low[u] {
					low[u] = low[v]
				}
			}
			if low[v] == index[v] {
				for len(stack) > 0 {
					w := stack[len(stack)-1]
					stack = stack[:len(stack)-1]
					onStack[w] = false
					comp[w] = count
					if w == v {
						break
					}
				}
				count++
			}
		}
	}
	return comp, count
}

func solve(vars int, clauses []Clause) ([]bool, int) {
	adj := make([][]int, 2*vars)
	for _, c := range clauses {
		adj[node(-c.a)] = append(adj[node(-c.a)], node(c.b))
		adj[node(-c.b)] = append(adj[node(-c.b)], node(c.a))
	}
	comp, _ := components(adj)
	out := []bool{}
	for v := 0; v < vars; v++ {
		t, f := comp[2*v], comp[2*v+1]
		if t == f {
			return nil, v + 1
		}
		out = append(out, t < f)
	}
	return out, 0
}

func holds(lit int, assign []bool) bool {
	if lit > 0 {
		return assign[lit-1]
	}
	return !assign[-lit-1]
}

func randomLit(rng *Rng, vars int) int {
	v := rng.next(vars) + 1
	if rng.next(2) == 0 {
		return v
	}
	return -v
}

func planted(rng *Rng, vars, m int) []Clause {
	hidden := make([]bool, vars)
	for i := range hidden {
		hidden[i] = rng.next(2) == 1
	}
	out := []Clause{}
	for len(out) < m {
		a := randomLit(rng, vars)
		b := randomLit(rng, vars)
		if holds(a, hidden) || holds(b, hidden) {
			out = append(out, Clause{a, b})
		}
	}
	return out
}

func random(rng *Rng, vars, m int) []Clause {
	out := make([]Clause, 0, m)
	for i := 0; i < m; i++ {
		a := randomLit(rng, vars)
		b := randomLit(rng, vars)
		out = append(out, Clause{a, b})
	}
	return out
}

func report(name string, vars int, clauses []Clause) {
	assign, bad := solve(vars, clauses)
	if assign == nil {
		fmt.Printf("%s: %d vars, %d clauses: unsatisfiable (x%d and not x%d meet)\n", name, vars, len(clauses), bad, bad)
		return
	}
	broken, trues := 0, 0
	for _, c := range clauses {
		if !(holds(c.a, assign) || holds(c.b, assign)) {
			broken++
		}
	}
	for _, x := range assign {
		if x {
			trues++
		}
	}
	fmt.Printf("%s: %d vars, %d clauses: satisfiable, %d true, %d broken\n", name, vars, len(clauses), trues, broken)
}

func main() {
	rng := &Rng{2027}
	for round := 0; round < 4; round++ {
		vars := 40000 + 20000*round
		report(fmt.Sprintf("planted%d", round), vars, planted(rng, vars, vars*3))
	}
	for k := 0; k < 8; k++ {
		vars := 60000
		m := vars * (7 + k) / 10
		report(fmt.Sprintf("random%d", k), vars, random(rng, vars, m))
	}
}
