package main

import (
	"fmt"
	"os"
	"sort"
	"strconv"
	"strings"
)

type Version struct{ major, minor, patch int }

func (v Version) key() int   { return (v.major*1000+v.minor)*1000 + v.patch }
func (v Version) text() string { return fmt.Sprintf("%d.%d.%d", v.major, v.minor, v.patch) }

type BadVersion struct{ text string }

func parseVersion(text string) (Version, *BadVersion) {
	parts := strings.Split(text, ".")
	if len(parts) != 3 {
		return Version{}, &BadVersion{text}
	}
	var n [3]int
	for i, p := range parts {
		x, err := strconv.Atoi(p)
		if err != nil {
			return Version{}, &BadVersion{text}
		}
		n[i] = x
	}
	return Version{n[0], n[1], n[2]}, nil
}

type Range struct{ lo, hi int }

func (r Range) allows(v Version) bool {
	k := v.key()
	return r.lo <= k && k < r.hi
}

func parseRange(text string) (Range, *BadVersion) {
	lo, hi := 0, 1000000000000
	for _, term := range strings.Fields(text) {
		switch {
		case strings.HasPrefix(term, ">="):
			v, e := parseVersion(term[2:])
			if e != nil {
				return Range{}, e
			}
			lo = v.key()
		case strings.HasPrefix(term, "<"):
			v, e := parseVersion(term[1:])
			if e != nil {
				return Range{}, e
			}
			hi = v.key()
		case strings.HasPrefix(term, "^"):
			v, e := parseVersion(term[1:])
			if e != nil {
				return Range{}, e
			}
			lo = v.key()
			if v.major > 0 {
				hi = Version{v.major + 1, 0, 0}.key()
			} else {
				hi = Version{0, v.minor + 1, 0}.key()
			}
		case strings.HasPrefix(term, "~"):
			v, e := parseVersion(term[1:])
			if e != nil {
				return Range{}, e
			}
			lo = v.key()
			hi = Version{v.major, v.minor + 1, 0}.key()
		case strings.HasPrefix(term, "="):
			v, e := parseVersion(term[1:])
			if e != nil {
				return Range{}, e
			}
			lo = v.key()
			hi = lo + 1
		default:
			return Range{}, &BadVersion{term}
		}
	}
	return Range{lo, hi}, nil
}

type Dep struct {
	name string
	rng  Range
}

type Release struct {
	version Version
	deps    []Dep
}

type Need = Dep

type Rng struct{ seed int }

func (r *Rng) next(n int) int {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return r.seed / 65536 % n
}

func rangeText(rng *Rng) string {
	major := rng.next(3)
	minor := rng.next(4)
	switch rng.next(5) {
	case 0:
		return fmt.Sprintf("^%d.%d.0", major, minor)
	case 1:
		return fmt.Sprintf("~%d.%d.%d", major, minor, rng.next(3))
	case 2:
		return fmt.Sprintf(">=%d.%d.0 <%d.0.0", major, minor, major+1+rng.next(2))
	case 3:
		return fmt.Sprintf("=%d.%d.%d", major, minor, rng.next(3))
	}
	return fmt.Sprintf(">=%d.0.0", major)
}

func registryText(packages int, rng *Rng) []string {
	lines := []string{}
	for p := 0; p < packages; p++ {
		for major := 0; major < 3; major++ {
			for minor := 0; minor < 4; minor++ {
				if rng.next(3) == 0 {
					continue
				}
				for patch := 0; patch < 3; patch++ {
					if rng.next(2) == 0 {
						continue
					}
					deps := []string{}
					if p+1 < packages {
						k := rng.next(4)
						for i := 0; i < k; i++ {
							span := packages - p - 1
							if span >= 30 {
								span = 30
							}
							d := p + 1 + rng.next(span)
							deps = append(deps, fmt.Sprintf("pkg%d %s", d, rangeText(rng)))
						}
					}
					lines = append(lines, fmt.Sprintf("pkg%d %d.%d.%d: %s", p, major, minor, patch, strings.Join(deps, ", ")))
				}
			}
		}
	}
	return lines
}

func parseRegistry(lines []string) (map[string][]Release, []string, *BadVersion) {
	reg := map[string][]Release{}
	order := []string{}
	for _, line := range lines {
		colon := strings.Index(line, ":")
		if colon < 0 {
			return nil, nil, &BadVersion{line}
		}
		head := strings.Fields(line[:colon])
		rest := strings.TrimSpace(line[colon+1:])
		deps := []Dep{}
		if rest != "" {
			for _, part := range strings.Split(rest, ", ") {
				sp := strings.Index(part, " ")
				if sp < 0 {
					return nil, nil, &BadVersion{part}
				}
				r, e := parseRange(part[sp+1:])
				if e != nil {
					return nil, nil, e
				}
				deps = append(deps, Dep{part[:sp], r})
			}
		}
		v, e := parseVersion(head[1])
		if e != nil {
			return nil, nil, e
		}
		if _, ok := reg[head[0]]; !ok {
			order = append(order, head[0])
		}
		reg[head[0]] = append(reg[head[0]], Release{v, deps})
	}
	for _, name := range order {
		rs := reg[name]
		sort.SliceStable(rs, func(i, j int) bool { return rs[i].version.key() > rs[j].version.key() })
	}
	return reg, order, nil
}

type Solver struct {
	reg     map[string][]Release
	chosen  map[string]Version
	pending []Need
	steps   int
	limit   int
}

func (s *Solver) solve(at int) bool {
	s.steps++
	if s.steps > s.limit {
		return false
	}
	if at == len(s.pending) {
		return true
	}
	need := s.pending[at]
	if v, ok := s.chosen[need.name]; ok {
		return need.rng.allows(v) && s.solve(at+1)
	}
	releases, ok := s.reg[need.name]
	if !ok {
		return false
	}
	for _, rel := range releases {
		if !need.rng.allows(rel.version) {
			continue
		}
		s.chosen[need.name] = rel.version
		mark := len(s.pending)
		for _, d := range rel.deps {
			s.pending = append(s.pending, Need{d.name, d.rng})
		}
		if s.solve(at + 1) {
			return true
		}
		s.pending = s.pending[:mark]
		delete(s.chosen, need.name)
		if s.steps > s.limit {
			return false
		}
	}
	return false
}

func main() {
	rng := &Rng{2024}
	lines := registryText(600, rng)
	reg, _, e := parseRegistry(lines)
	if e != nil {
		fmt.Println(e.text)
		os.Exit(1)
	}
	releases := 0
	for _, rs := range reg {
		releases += len(rs)
	}
	fmt.Printf("%d packages, %d releases, %d lines\n", len(reg), releases, len(lines))
	resolved, conflicts, gaveUp, check, biggest, steps := 0, 0, 0, 0, 0, 0
	for q := 0; q < 3000; q++ {
		name := fmt.Sprintf("pkg%d", rng.next(600))
		r, e := parseRange(rangeText(rng))
		if e != nil {
			fmt.Println(e.text)
			os.Exit(1)
		}
		s := &Solver{reg: reg, chosen: map[string]Version{}, pending: []Need{{name, r}}, limit: 20000}
		ok := s.solve(0)
		steps += s.steps
		if ok {
			resolved++
			picked := []string{}
			for n, v := range s.chosen {
				picked = append(picked, n+"@"+v.text())
			}
			sort.Strings(picked)
			if len(picked) > biggest {
				biggest = len(picked)
			}
			for _, t := range picked {
				for _, c := range t {
					check = (check*131 + int(c)) % 1000000007
				}
			}
			if q < 3 {
				fmt.Printf("%s %d..%d: %s\n", name, r.lo, r.hi, strings.Join(picked, " "))
			}
		} else if s.steps > s.limit {
			gaveUp++
		} else {
			conflicts++
		}
	}
	fmt.Printf("resolved %d, conflicts %d, gave up %d, largest %d, steps %d, check %d\n", resolved, conflicts, gaveUp, biggest, steps, check)
}
