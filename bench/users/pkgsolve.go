package main

import (
	"fmt"
	"sort"
	"strconv"
	"strings"
)

type BadConstraint struct{ text, why string }

type Version struct{ major, minor, patch int }

func (v Version) key() int     { return v.major*10000 + v.minor*100 + v.patch }
func (v Version) text() string { return fmt.Sprintf("%d.%d.%d", v.major, v.minor, v.patch) }

func parseVersion(text string) (Version, *BadConstraint) {
	parts := strings.Split(text, ".")
	if len(parts) != 3 {
		return Version{}, &BadConstraint{text, "a version has three parts"}
	}
	var nums [3]int
	for i, p := range parts {
		n, err := strconv.Atoi(p)
		if err != nil {
			return Version{}, &BadConstraint{text, fmt.Sprintf("`%s` is not a number", p)}
		}
		nums[i] = n
	}
	return Version{nums[0], nums[1], nums[2]}, nil
}

const (
	Any = iota
	Exact
	Caret
	Tilde
	Range
)

type Constraint struct {
	kind         int
	v            Version
	lo, hi       *Version
}

func bound(v *Version, missing int) int {
	if v != nil {
		return v.key()
	}
	return missing
}

func (c *Constraint) allows(v Version) bool {
	k := v.key()
	switch c.kind {
	case Any:
		return true
	case Exact:
		return k == c.v.key()
	case Caret:
		if c.v.major > 0 {
			return k >= c.v.key() && v.major == c.v.major
		}
		if c.v.minor > 0 {
			return k >= c.v.key() && v.major == 0 && v.minor == c.v.minor
		}
		return k == c.v.key()
	case Tilde:
		return k >= c.v.key() && v.major == c.v.major && v.minor == c.v.minor
	}
	return k >= bound(c.lo, 0) && k < bound(c.hi, 1000000)
}

func parseConstraint(text string) (*Constraint, *BadConstraint) {
	t := strings.TrimSpace(text)
	if t == "*" {
		return &Constraint{kind: Any}, nil
	}
	for _, p := range []struct {
		pre  string
		kind int
	}{{"^", Caret}, {"~", Tilde}, {"=", Exact}} {
		if strings.HasPrefix(t, p.pre) {
			v, err := parseVersion(t[1:])
			if err != nil {
				return nil, err
			}
			return &Constraint{kind: p.kind, v: v}, nil
		}
	}
	c := &Constraint{kind: Range}
	for _, w := range strings.Fields(t) {
		if strings.HasPrefix(w, ">=") {
			v, err := parseVersion(w[2:])
			if err != nil {
				return nil, err
			}
			c.lo = &v
		} else if strings.HasPrefix(w, "<") {
			v, err := parseVersion(w[1:])
			if err != nil {
				return nil, err
			}
			c.hi = &v
		} else {
			return nil, &BadConstraint{text, fmt.Sprintf("`%s` is no bound", w)}
		}
	}
	return c, nil
}

type Dep struct {
	name string
	want *Constraint
}
type Release struct {
	version Version
	deps    []Dep
}
type Registry struct {
	packages map[string][]Release
	order    []string
}
type Need struct {
	name string
	want *Constraint
	from int
}
type Decision struct {
	name    string
	release int
}
type pair struct {
	name string
	rel  int
}

type Solver struct {
	reg         *Registry
	root        []Need
	decided     []Decision
	chosen      map[string]int
	nogoods     [][]pair
	byMember    map[string][]int
	steps, jumps int
}

func member(name string, r int) string { return fmt.Sprintf("%s@%d", name, r) }

func (s *Solver) needs() []Need {
	out := append([]Need(nil), s.root...)
	for level, d := range s.decided {
		for _, dep := range s.reg.packages[d.name][d.release].deps {
			out = append(out, Need{dep.name, dep.want, level})
		}
	}
	return out
}

func sortedLevels(set map[int]bool) []int {
	var ls []int
	for l := range set {
		ls = append(ls, l)
	}
	sort.Ints(ls)
	return ls
}

func (s *Solver) learn(levels map[int]bool) {
	var good []pair
	for _, l := range sortedLevels(levels) {
		good = append(good, pair{s.decided[l].name, s.decided[l].release})
	}
	at := len(s.nogoods)
	s.nogoods = append(s.nogoods, good)
	for _, p := range good {
		k := member(p.name, p.rel)
		s.byMember[k] = append(s.byMember[k], at)
	}
}

func (s *Solver) blocked(name string, r int) map[int]bool {
	for _, g := range s.byMember[member(name, r)] {
		levels := map[int]bool{}
		whole := true
		for _, o := range s.nogoods[g] {
			if o.name == name {
				continue
			}
			if at, ok := s.chosen[o.name]; ok && s.decided[at].release == o.rel {
				levels[at] = true
				continue
			}
			whole = false
			break
		}
		if whole {
			return levels
		}
	}
	return nil
}

// nil is solved
func (s *Solver) search() map[int]bool {
	s.steps++
	needs := s.needs()
	var open *Need
	for i := range needs {
		if _, ok := s.chosen[needs[i].name]; !ok {
			open = &needs[i]
			break
		}
	}
	if open == nil {
		return nil
	}
	name := open.name
	var onIt []Need
	for _, n := range needs {
		if n.name == name {
			onIt = append(onIt, n)
		}
	}
	releases := s.reg.packages[name]
	conflict := map[int]bool{}
	level := len(s.decided)
	for r := len(releases) - 1; r >= 0; r-- {
		v := releases[r].version
		refused := false
		for _, n := range onIt {
			if !n.want.allows(v) {
				conflict[n.from] = true
				refused = true
				break
			}
		}
		if refused {
			continue
		}
		clash := -1
		for _, dep := range releases[r].deps {
			if at, ok := s.chosen[dep.name]; ok {
				d := s.decided[at]
				if !dep.want.allows(s.reg.packages[d.name][d.release].version) {
					clash = at
					break
				}
			}
		}
		if clash >= 0 {
			conflict[clash] = true
			continue
		}
		if levels := s.blocked(name, r); levels != nil {
			for l := range levels {
				conflict[l] = true
			}
			continue
		}
		s.decided = append(s.decided, Decision{name, r})
		s.chosen[name] = level
		got := s.search()
		if got == nil {
			return nil
		}
		s.decided = s.decided[:len(s.decided)-1]
		delete(s.chosen, name)
		if !got[level] {
			s.jumps++
			return got
		}
		for l := range got {
			if l != level {
				conflict[l] = true
			}
		}
	}
	for _, n := range onIt {
		conflict[n.from] = true
	}
	delete(conflict, -1)
	if len(conflict) > 0 {
		s.learn(conflict)
	}
	return conflict
}

type Rng struct{ s int }

func (r *Rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s / 16) % n
}

func constraintText(rng *Rng, t Version) string {
	switch rng.next(12) {
	case 0, 1:
		return "*"
	case 2, 3, 4, 5:
		return "^" + t.text()
	case 6, 7:
		return "~" + t.text()
	case 8:
		return ">=" + t.text()
	case 9:
		return fmt.Sprintf(">=%s <%d.0.0", t.text(), t.major+1+rng.next(2))
	case 10:
		return "=" + t.text()
	}
	return fmt.Sprintf("<%d.%d.0", t.major, t.minor+1)
}

func imin(a, b int) int {
	if a < b {
		return a
	}
	return b
}

func generate(rng *Rng, count int) (*Registry, *BadConstraint) {
	var versions [][]Version
	for p := 0; p < count; p++ {
		seen := map[int]bool{}
		var vs []Version
		for i, n := 0, 3+rng.next(9); i < n; i++ {
			major := rng.next(3)
			minor := rng.next(5)
			patch := rng.next(4)
			v := Version{major, minor, patch}
			if !seen[v.key()] {
				seen[v.key()] = true
				vs = append(vs, v)
			}
		}
		sort.Slice(vs, func(i, j int) bool { return vs[i].key() < vs[j].key() })
		versions = append(versions, vs)
	}
	reg := &Registry{packages: map[string][]Release{}}
	for p := 0; p < count; p++ {
		var rels []Release
		for _, v := range versions[p] {
			var deps []Dep
			if p+1 < count {
				used := map[int]bool{}
				for i, n := 0, rng.next(5); i < n; i++ {
					q := p + 1 + rng.next(imin(count-p-1, 25))
					if used[q] {
						continue
					}
					used[q] = true
					target := versions[q][rng.next(len(versions[q]))]
					c, err := parseConstraint(constraintText(rng, target))
					if err != nil {
						return nil, err
					}
					deps = append(deps, Dep{fmt.Sprintf("pkg%d", q), c})
				}
			}
			rels = append(rels, Release{v, deps})
		}
		name := fmt.Sprintf("pkg%d", p)
		reg.packages[name] = rels
		reg.order = append(reg.order, name)
	}
	return reg, nil
}

func fingerprint(s *Solver) int {
	ds := append([]Decision(nil), s.decided...)
	sort.Slice(ds, func(i, j int) bool { return ds[i].name < ds[j].name })
	h := 0
	for _, d := range ds {
		v := s.reg.packages[d.name][d.release].version
		for _, c := range fmt.Sprintf("%s=%s;", d.name, v.text()) {
			h = (h*31 + int(c)) % 1000000007
		}
	}
	return h
}

const CASES = 120

func main() {
	for _, bad := range []string{"^1.2", ">=1.0.0 <x.0.0", "1.0.0", "~a.b.c"} {
		if _, e := parseConstraint(bad); e != nil {
			fmt.Printf("refused `%s`: %s\n", e.text, e.why)
		}
	}
	rng := &Rng{1234}
	reg, err := generate(rng, 160)
	if err != nil {
		panic(err.why)
	}
	total := 0
	for _, rs := range reg.packages {
		total += len(rs)
	}
	fmt.Printf("registry: %d packages, %d releases\n", len(reg.packages), total)
	solved, steps, learned := 0, 0, 0
	for cs := 0; cs < CASES; cs++ {
		var root []Need
		for i, n := 0, 3+rng.next(5); i < n; i++ {
			p := rng.next(60)
			name := fmt.Sprintf("pkg%d", p)
			rs := reg.packages[name]
			c, err := parseConstraint(constraintText(rng, rs[rng.next(len(rs))].version))
			if err != nil {
				panic(err.why)
			}
			root = append(root, Need{name, c, -1})
		}
		s := &Solver{reg: reg, root: root, chosen: map[string]int{}, byMember: map[string][]int{}}
		out := s.search()
		steps += s.steps
		learned += len(s.nogoods)
		if out == nil {
			solved++
			for _, n := range s.needs() {
				d := s.decided[s.chosen[n.name]]
				if !n.want.allows(reg.packages[n.name][d.release].version) {
					panic("invalid")
				}
			}
			if cs%10 == 0 {
				fmt.Printf("case %d: %d packages, %d steps, %d backjumps, %d learned, fingerprint %d\n", cs, len(s.decided), s.steps, s.jumps, len(s.nogoods), fingerprint(s))
			}
		} else if cs%10 == 0 {
			fmt.Printf("case %d: no solution after %d steps, %d backjumps, %d learned\n", cs, s.steps, s.jumps, len(s.nogoods))
		}
	}
	fmt.Printf("%d of %d solved, %d steps, %d nogoods learned\n", solved, CASES, steps, learned)
}
