// A DPLL SAT solver with watched literals (twin of sat.zyl).
package main

import (
	"fmt"
	"sort"
)

type Solver struct {
	nvars     int
	clauses   [][]int
	watches   [][]int
	value     []int
	trail     []int
	order     []int
	decisions int
	props     int
}

func rnd(seed *int) int {
	*seed = (*seed*1103515245 + 12345) % 2147483648
	return *seed / 65536
}

func abs(x int) int {
	if x < 0 {
		return -x
	}
	return x
}

func slot(lit int) int {
	if lit > 0 {
		return 2 * lit
	}
	return -2*lit + 1
}

func (s *Solver) litValue(lit int) int {
	v := s.value[abs(lit)]
	if v == 0 {
		return 0
	}
	if (v > 0) == (lit > 0) {
		return 1
	}
	return -1
}

func newSolver(nvars int, clauses [][]int) *Solver {
	s := &Solver{nvars: nvars, clauses: clauses, watches: make([][]int, 2*nvars+2), value: make([]int, nvars+1)}
	seen := make([]int, nvars+1)
	for ci, c := range clauses {
		s.watches[slot(c[0])] = append(s.watches[slot(c[0])], ci)
		s.watches[slot(c[1])] = append(s.watches[slot(c[1])], ci)
		for _, lit := range c {
			seen[abs(lit)]++
		}
	}
	for v := 1; v <= nvars; v++ {
		s.order = append(s.order, v)
	}
	sort.SliceStable(s.order, func(i, j int) bool {
		a, b := s.order[i], s.order[j]
		if seen[a] != seen[b] {
			return seen[a] > seen[b]
		}
		return a < b
	})
	return s
}

func (s *Solver) assign(lit int) {
	if lit > 0 {
		s.value[lit] = 1
	} else {
		s.value[-lit] = -1
	}
	s.trail = append(s.trail, lit)
}

func (s *Solver) propagate(from int) bool {
	head := from
	for head < len(s.trail) {
		falsed := -s.trail[head]
		head++
		ws := slot(falsed)
		i := 0
		for i < len(s.watches[ws]) {
			ci := s.watches[ws][i]
			c := s.clauses[ci]
			if c[0] == falsed {
				c[0], c[1] = c[1], c[0]
			}
			if s.litValue(c[0]) == 1 {
				i++
				continue
			}
			moved := false
			for k := 2; k < len(c); k++ {
				if s.litValue(c[k]) != -1 {
					c[1], c[k] = c[k], c[1]
					s.watches[slot(c[1])] = append(s.watches[slot(c[1])], ci)
					w := s.watches[ws]
					last := w[len(w)-1]
					w = w[:len(w)-1]
					if i < len(w) {
						w[i] = last
					}
					s.watches[ws] = w
					moved = true
					break
				}
			}
			if moved {
				continue
			}
			other := s.litValue(c[0])
			if other == -1 {
				return false
			}
			if other == 0 {
				s.props++
				s.assign(c[0])
			}
			i++
		}
	}
	return true
}

func (s *Solver) undo(to int) {
	for len(s.trail) > to {
		lit := s.trail[len(s.trail)-1]
		s.trail = s.trail[:len(s.trail)-1]
		s.value[abs(lit)] = 0
	}
}

func (s *Solver) solve() bool {
	for _, c := range s.clauses {
		if len(c) == 1 {
			if s.litValue(c[0]) == -1 {
				return false
			}
			if s.litValue(c[0]) == 0 {
				s.assign(c[0])
			}
		}
	}
	if !s.propagate(0) {
		return false
	}
	return s.search()
}

func (s *Solver) search() bool {
	pick := 0
	for _, v := range s.order {
		if s.value[v] == 0 {
			pick = v
			break
		}
	}
	if pick == 0 {
		return true
	}
	for _, lit := range []int{pick, -pick} {
		mark := len(s.trail)
		s.decisions++
		s.assign(lit)
		if s.propagate(mark) && s.search() {
			return true
		}
		s.undo(mark)
	}
	return false
}

func contains(xs []int, x int) bool {
	for _, y := range xs {
		if y == x {
			return true
		}
	}
	return false
}

func planted(nvars, nclauses int, seed *int) [][]int {
	truth := []bool{false}
	for i := 0; i < nvars; i++ {
		truth = append(truth, rnd(seed)%2 == 0)
	}
	clauses := [][]int{}
	for len(clauses) < nclauses {
		c := []int{}
		ok := false
		for len(c) < 3 {
			v := 1 + rnd(seed)%nvars
			if contains(c, v) || contains(c, -v) {
				continue
			}
			lit := v
			if rnd(seed)%2 != 0 {
				lit = -v
			}
			if (lit > 0) == truth[v] {
				ok = true
			}
			c = append(c, lit)
		}
		if ok {
			clauses = append(clauses, c)
		}
	}
	return clauses
}

func pigeonhole(holes int) (int, [][]int) {
	pigeons := holes + 1
	clauses := [][]int{}
	for p := 0; p < pigeons; p++ {
		c := []int{}
		for h := 0; h < holes; h++ {
			c = append(c, p*holes+h+1)
		}
		clauses = append(clauses, c)
	}
	for h := 0; h < holes; h++ {
		for p := 0; p < pigeons; p++ {
			for q := p + 1; q < pigeons; q++ {
				clauses = append(clauses, []int{-(p*holes + h + 1), -(q*holes + h + 1)})
			}
		}
	}
	return pigeons * holes, clauses
}

func copyClauses(cs [][]int) [][]int {
	out := make([][]int, len(cs))
	for i, c := range cs {
		out[i] = append([]int(nil), c...)
	}
	return out
}

func report(name string, nvars int, clauses [][]int) {
	s := newSolver(nvars, copyClauses(clauses))
	ok := s.solve()
	if ok {
		n := 0
		for _, c := range clauses {
			for _, lit := range c {
				if s.litValue(lit) == 1 {
					n++
					break
				}
			}
		}
		fmt.Printf("%s: %d vars %d clauses: sat, %d decisions, %d propagations, %d/%d clauses hold\n", name, nvars, len(clauses), s.decisions, s.props, n, len(clauses))
	} else {
		fmt.Printf("%s: %d vars %d clauses: unsat, %d decisions, %d propagations\n", name, nvars, len(clauses), s.decisions, s.props)
	}
}

func main() {
	seed := 7
	for round := 0; round < 6; round++ {
		n := 150 + 30*round
		report(fmt.Sprintf("planted%d", round), n, planted(n, n*42/10, &seed))
	}
	for holes := 5; holes < 8; holes++ {
		nv, cs := pigeonhole(holes)
		report(fmt.Sprintf("php%d", holes), nv, cs)
	}
}
