package main

import "fmt"

type Solver struct {
	nvars                int
	clauses              [][]int
	watches              [][]int
	value, level, reason []int
	trail, trailLim      []int
	qhead                int
	activity             []float64
	inc                  float64
	phase                []int
	seen                 []bool
	conflicts, decisions int
	props, learnt        int
}

func newSolver(n int) *Solver {
	s := &Solver{nvars: n, inc: 1.0}
	s.watches = make([][]int, 2*n+2)
	s.value = make([]int, n+1)
	s.level = make([]int, n+1)
	s.reason = make([]int, n+1)
	s.activity = make([]float64, n+1)
	s.phase = make([]int, n+1)
	s.seen = make([]bool, n+1)
	for v := 0; v <= n; v++ {
		s.value[v] = -1
		s.reason[v] = -1
		s.phase[v] = 1
	}
	return s
}

func (s *Solver) litValue(lit int) int {
	v := s.value[lit>>1]
	if v < 0 {
		return -1
	}
	return v ^ (lit & 1)
}

func (s *Solver) enqueue(lit, from int) {
	v := lit >> 1
	s.value[v] = 1 ^ (lit & 1)
	s.level[v] = len(s.trailLim)
	s.reason[v] = from
	s.trail = append(s.trail, lit)
}

func (s *Solver) addClause(lits []int) bool {
	if len(lits) == 1 {
		if s.litValue(lits[0]) == 0 {
			return false
		}
		if s.litValue(lits[0]) < 0 {
			s.enqueue(lits[0], -1)
		}
		return true
	}
	ci := len(s.clauses)
	s.clauses = append(s.clauses, append([]int(nil), lits...))
	s.watches[lits[0]] = append(s.watches[lits[0]], ci)
	s.watches[lits[1]] = append(s.watches[lits[1]], ci)
	return true
}

func (s *Solver) propagate() int {
	for s.qhead < len(s.trail) {
		p := s.trail[s.qhead]
		s.qhead++
		s.props++
		fl := p ^ 1
		ws := s.watches[fl]
		s.watches[fl] = nil
		i, j := 0, 0
		conflict := -1
		for i < len(ws) {
			ci := ws[i]
			i++
			c := s.clauses[ci]
			if c[0] == fl {
				c[0] = c[1]
				c[1] = fl
			}
			if s.litValue(c[0]) == 1 {
				ws[j] = ci
				j++
				continue
			}
			moved := false
			for k := 2; k < len(c); k++ {
				if s.litValue(c[k]) != 0 {
					c[1] = c[k]
					c[k] = fl
					s.watches[c[1]] = append(s.watches[c[1]], ci)
					moved = true
					break
				}
			}
			if moved {
				continue
			}
			ws[j] = ci
			j++
			if s.litValue(c[0]) == 0 {
				conflict = ci
				for i < len(ws) {
					ws[j] = ws[i]
					j++
					i++
				}
			} else {
				s.enqueue(c[0], ci)
			}
		}
		s.watches[fl] = ws[:j]
		if conflict >= 0 {
			return conflict
		}
	}
	return -1
}

func (s *Solver) bump(v int) {
	s.activity[v] += s.inc
	if s.activity[v] > 1e100 {
		for k := range s.activity {
			s.activity[k] = s.activity[k] * 1e-100
		}
		s.inc = s.inc * 1e-100
	}
}

func (s *Solver) analyze(confl int, out []int) ([]int, int) {
	out = append(out[:0], 0)
	pathc := 0
	p := -1
	idx := len(s.trail) - 1
	cl := confl
	here := len(s.trailLim)
	for {
		c := s.clauses[cl]
		start := 1
		if p < 0 {
			start = 0
		}
		for k := start; k < len(c); k++ {
			q := c[k]
			v := q >> 1
			if !s.seen[v] && s.level[v] > 0 {
				s.seen[v] = true
				s.bump(v)
				if s.level[v] >= here {
					pathc++
				} else {
					out = append(out, q)
				}
			}
		}
		for !s.seen[s.trail[idx]>>1] {
			idx--
		}
		p = s.trail[idx]
		idx--
		cl = s.reason[p>>1]
		s.seen[p>>1] = false
		pathc--
		if pathc == 0 {
			break
		}
	}
	out[0] = p ^ 1
	back := 0
	if len(out) > 1 {
		best := 1
		for k := 2; k < len(out); k++ {
			if s.level[out[k]>>1] > s.level[out[best]>>1] {
				best = k
			}
		}
		out[1], out[best] = out[best], out[1]
		back = s.level[out[1]>>1]
	}
	for _, q := range out {
		s.seen[q>>1] = false
	}
	s.inc = s.inc / 0.95
	return out, back
}

func (s *Solver) cancelUntil(lvl int) {
	if len(s.trailLim) <= lvl {
		return
	}
	stop := s.trailLim[lvl]
	for len(s.trail) > stop {
		v := s.trail[len(s.trail)-1] >> 1
		s.trail = s.trail[:len(s.trail)-1]
		s.phase[v] = s.value[v]
		s.value[v] = -1
		s.reason[v] = -1
	}
	s.trailLim = s.trailLim[:lvl]
	s.qhead = stop
}

func (s *Solver) pick() int {
	best := -1
	act := -1.0
	for v := 1; v <= s.nvars; v++ {
		if s.value[v] < 0 && s.activity[v] > act {
			act = s.activity[v]
			best = v
		}
	}
	return best
}

func luby(i int) int {
	size, seq := 1, 0
	for size < i+1 {
		seq++
		size = 2*size + 1
	}
	x := i
	for size-1 != x {
		size = (size - 1) >> 1
		seq--
		x = x % size
	}
	return 1 << seq
}

func (s *Solver) solve() bool {
	if s.propagate() >= 0 {
		return false
	}
	learnt := []int{}
	restarts := 0
	for {
		budget := luby(restarts) * 64
		restarts++
		here := 0
		for here < budget {
			confl := s.propagate()
			if confl >= 0 {
				s.conflicts++
				here++
				if len(s.trailLim) == 0 {
					return false
				}
				var back int
				learnt, back = s.analyze(confl, learnt)
				s.cancelUntil(back)
				if len(learnt) == 1 {
					s.enqueue(learnt[0], -1)
				} else {
					ci := len(s.clauses)
					s.clauses = append(s.clauses, append([]int(nil), learnt...))
					s.watches[learnt[0]] = append(s.watches[learnt[0]], ci)
					s.watches[learnt[1]] = append(s.watches[learnt[1]], ci)
					s.learnt++
					s.enqueue(learnt[0], ci)
				}
			} else {
				v := s.pick()
				if v < 0 {
					return true
				}
				s.decisions++
				s.trailLim = append(s.trailLim, len(s.trail))
				s.enqueue(2*v+(1-s.phase[v]), -1)
			}
		}
		s.cancelUntil(0)
	}
}

type Lcg struct{ s int }

func (g *Lcg) next(n int) int {
	g.s = (g.s*1103515245 + 12345) % 2147483648
	return (g.s >> 8) % n
}

func contains(xs []int, x int) bool {
	for _, y := range xs {
		if y == x {
			return true
		}
	}
	return false
}

func random3(n, m int, g *Lcg, planted bool) [][]int {
	hidden := make([]int, n+1)
	for i := range hidden {
		hidden[i] = g.next(2)
	}
	out := [][]int{}
	for len(out) < m {
		c := []int{}
		for len(c) < 3 {
			v := 1 + g.next(n)
			if contains(c, 2*v) || contains(c, 2*v+1) {
				continue
			}
			c = append(c, 2*v+g.next(2))
		}
		if planted {
			ok := false
			for _, lit := range c {
				if 1^(lit&1) == hidden[lit>>1] {
					ok = true
				}
			}
			if !ok {
				continue
			}
		}
		out = append(out, c)
	}
	return out
}

func pigeons(holes int) [][]int {
	p := holes + 1
	out := [][]int{}
	for i := 0; i < p; i++ {
		c := []int{}
		for h := 0; h < holes; h++ {
			c = append(c, 2*(i*holes+h+1))
		}
		out = append(out, c)
	}
	for h := 0; h < holes; h++ {
		for a := 0; a < p; a++ {
			for b := a + 1; b < p; b++ {
				out = append(out, []int{2*(a*holes+h+1) + 1, 2*(b*holes+h+1) + 1})
			}
		}
	}
	return out
}

func run(name string, n int, cls [][]int) {
	s := newSolver(n)
	ok := true
	for _, c := range cls {
		if !s.addClause(c) {
			ok = false
		}
	}
	sat := ok && s.solve()
	check := "-"
	if sat {
		good := 0
		for _, c := range cls {
			some := false
			for _, lit := range c {
				if s.litValue(lit) == 1 {
					some = true
				}
			}
			if some {
				good++
			}
		}
		if good == len(cls) {
			check = "model holds"
		} else {
			check = fmt.Sprintf("model breaks %d clauses", len(cls)-good)
		}
	}
	verdict := "UNSAT"
	if sat {
		verdict = "SAT"
	}
	fmt.Printf("%-14s %-5s conflicts %d decisions %d props %d learnt %d %s\n", name, verdict, s.conflicts, s.decisions, s.props, s.learnt, check)
}

func main() {
	g := &Lcg{99}
	for k := 0; k < 12; k++ {
		n := 150 + 10*(k%3)
		m := (n * 426) / 100
		run(fmt.Sprintf("random%d/%d", k, n), n, random3(n, m, g, false))
	}
	for k := 0; k < 2; k++ {
		run(fmt.Sprintf("planted%d/400", k), 400, random3(400, 1680, g, true))
	}
	for holes := 5; holes < 8; holes++ {
		run(fmt.Sprintf("pigeons%d/%d", holes+1, holes), (holes+1)*holes, pigeons(holes))
	}
}
