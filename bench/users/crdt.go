package main

import (
	"fmt"
	"sort"
	"strings"
)

type GCounter map[int]int

func (g GCounter) value() int {
	t := 0
	for _, v := range g {
		t += v
	}
	return t
}

func (g GCounter) merge(o GCounter) GCounter {
	out := GCounter{}
	for k, v := range g {
		out[k] = v
	}
	for k, v := range o {
		if v > out[k] {
			out[k] = v
		}
	}
	return out
}

type PNCounter struct{ up, down GCounter }

func (p *PNCounter) add(rep, n int) {
	if n >= 0 {
		p.up[rep] += n
	} else {
		p.down[rep] += -n
	}
}
func (p PNCounter) value() int { return p.up.value() - p.down.value() }
func (p PNCounter) size() int  { return len(p.up) + len(p.down) }
func (p PNCounter) merge(o PNCounter) PNCounter {
	return PNCounter{p.up.merge(o.up), p.down.merge(o.down)}
}
func (p PNCounter) summary() string {
	return fmt.Sprintf("value %d over %d slots", p.value(), p.size())
}

type ORSet struct {
	adds    map[string]map[int]bool
	removed map[int]bool
}

func (s *ORSet) add(x string, tag int) {
	if s.adds[x] == nil {
		s.adds[x] = map[int]bool{}
	}
	s.adds[x][tag] = true
}
func (s *ORSet) remove(x string) {
	for t := range s.adds[x] {
		s.removed[t] = true
	}
}
func (s ORSet) contains(x string) bool {
	for t := range s.adds[x] {
		if !s.removed[t] {
			return true
		}
	}
	return false
}
func (s ORSet) elements() []string {
	var out []string
	for x := range s.adds {
		if s.contains(x) {
			out = append(out, x)
		}
	}
	sort.Strings(out)
	return out
}
func (s ORSet) merge(o ORSet) ORSet {
	out := ORSet{map[string]map[int]bool{}, map[int]bool{}}
	for x, tags := range s.adds {
		m := map[int]bool{}
		for t := range tags {
			m[t] = true
		}
		out.adds[x] = m
	}
	for x, tags := range o.adds {
		if out.adds[x] == nil {
			out.adds[x] = map[int]bool{}
		}
		for t := range tags {
			out.adds[x][t] = true
		}
	}
	for t := range s.removed {
		out.removed[t] = true
	}
	for t := range o.removed {
		out.removed[t] = true
	}
	return out
}
func (s ORSet) summary() string {
	return fmt.Sprintf("%d live of %d seen, %d tombstones", len(s.elements()), len(s.adds), len(s.removed))
}

type Stamp struct {
	time, rep int
	value     string
}

func (s Stamp) newer(o Stamp) bool {
	return s.time > o.time || (s.time == o.time && s.rep > o.rep)
}

type LWWMap map[string]Stamp

func (m LWWMap) set(k string, s Stamp) {
	if old, ok := m[k]; ok && !s.newer(old) {
		return
	}
	m[k] = s
}
func (m LWWMap) merge(o LWWMap) LWWMap {
	out := LWWMap{}
	for k, v := range m {
		out[k] = v
	}
	for k, s := range o {
		out.set(k, s)
	}
	return out
}

type Replica struct {
	id, clock int
	hits      PNCounter
	tags      ORSet
	conf      LWWMap
}

func newReplica(id int) Replica {
	return Replica{id, 0, PNCounter{GCounter{}, GCounter{}}, ORSet{map[string]map[int]bool{}, map[int]bool{}}, LWWMap{}}
}

func (r Replica) merge(o Replica) Replica {
	clock := r.clock
	if o.clock > clock {
		clock = o.clock
	}
	return Replica{r.id, clock, r.hits.merge(o.hits), r.tags.merge(o.tags), r.conf.merge(o.conf)}
}
func (r Replica) summary() string {
	return fmt.Sprintf("hits %s; tags %s; conf %d entries", r.hits.summary(), r.tags.summary(), len(r.conf))
}
func (r Replica) digest() string {
	var keys []string
	for k := range r.conf {
		keys = append(keys, k)
	}
	sort.Strings(keys)
	h := 0
	for _, k := range keys {
		s := r.conf[k]
		for _, c := range fmt.Sprintf("%s=%s@%d.%d", k, s.value, s.time, s.rep) {
			h = (h*31 + int(c)) % 1000000007
		}
	}
	return fmt.Sprintf("%d/%d/%d", r.hits.value(), len(strings.Join(r.tags.elements(), ",")), h)
}

var syllables = []string{"ka", "to", "mi", "re", "su", "no", "la", "vi", "po", "de", "zu", "ran"}

func word(n int) string {
	s := ""
	for i := 0; i < 3; i++ {
		s += syllables[n%len(syllables)]
		n /= len(syllables)
	}
	return s
}

func q(xs []string) string {
	parts := make([]string, len(xs))
	for i, x := range xs {
		parts[i] = fmt.Sprintf("%q", x)
	}
	return "[" + strings.Join(parts, ", ") + "]"
}

func main() {
	n := 8
	reps := make([]Replica, n)
	for i := range reps {
		reps[i] = newReplica(i)
	}
	seed := 2024
	gossips := 0
	for step := 0; step < 30000; step++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		r := seed / 16
		who := r % n
		op := r / 8 % 10
		key := word(r / 80 % 300)
		reps[who].clock++
		switch {
		case op < 3:
			reps[who].hits.add(who, r%7+1)
		case op < 4:
			reps[who].hits.add(who, -(r%5 + 1))
		case op < 7:
			reps[who].tags.add(key, step)
		case op < 8:
			reps[who].tags.remove(key)
		default:
			reps[who].conf.set(key[:4], Stamp{reps[who].clock, who, fmt.Sprintf("v%d", step%1000)})
		}
		if step%41 == 0 {
			a := r / 1000 % n
			b := (a + 1 + r/9000%(n-1)) % n
			reps[a] = reps[a].merge(reps[b])
			gossips++
		}
		if step%10000 == 9999 {
			fmt.Printf("step %d: replica 0 %s\n", step+1, reps[0].summary())
		}
	}
	fmt.Printf("%d gossips; before anti-entropy:\n", gossips)
	for _, rep := range reps {
		fmt.Printf("  %d: %s clock %d\n", rep.id, rep.digest(), rep.clock)
	}
	for round := 0; round < 2; round++ {
		for i := 0; i < n; i++ {
			j := (i + 1) % n
			reps[j] = reps[j].merge(reps[i])
		}
	}
	digests := map[string]bool{}
	for _, rep := range reps {
		digests[rep.digest()] = true
	}
	fmt.Printf("after two rings: %d distinct state(s), %s\n", len(digests), reps[3].digest())
	all := reps[0]
	for _, x := range reps[1:] {
		all = all.merge(x)
	}
	fmt.Printf("joined: %s\n", all.summary())
	fmt.Printf("the join equals every replica: %v\n", all.digest() == reps[5].digest())
	fmt.Printf("live tags: %s\n", q(all.tags.elements()[:8]))
	var keys []string
	for k := range all.conf {
		keys = append(keys, k)
	}
	sort.Strings(keys)
	for _, k := range keys[:6] {
		s := all.conf[k]
		fmt.Printf("  %s = %s (time %d, replica %d)\n", k, s.value, s.time, s.rep)
	}
}
