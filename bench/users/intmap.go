package main

import (
	"fmt"
	"sort"
)

type Seg struct{ lo, hi, value int }

type IntervalMap struct{ segs []Seg }

func (m *IntervalMap) after(x int) int {
	a, b := 0, len(m.segs)
	for a < b {
		mid := (a + b) / 2
		if m.segs[mid].hi <= x {
			a = mid + 1
		} else {
			b = mid
		}
	}
	return a
}

func (m *IntervalMap) insert(i int, s Seg) {
	m.segs = append(m.segs, Seg{})
	copy(m.segs[i+1:], m.segs[i:])
	m.segs[i] = s
}

func (m *IntervalMap) removeAt(i int) {
	m.segs = append(m.segs[:i], m.segs[i+1:]...)
}

func (m *IntervalMap) split(x int) {
	i := m.after(x)
	if i < len(m.segs) {
		s := m.segs[i]
		if s.lo < x {
			m.segs[i] = Seg{s.lo, x, s.value}
			m.insert(i+1, Seg{x, s.hi, s.value})
		}
	}
}

func (m *IntervalMap) mergeAround(from, to int) {
	i := from
	if i < 1 {
		i = 1
	}
	end := to
	for i < len(m.segs) && i <= end {
		p, s := m.segs[i-1], m.segs[i]
		if p.hi == s.lo && p.value == s.value {
			m.segs[i-1] = Seg{p.lo, s.hi, p.value}
			m.removeAt(i)
			end--
		} else {
			i++
		}
	}
}

func (m *IntervalMap) erase(lo, hi int) int {
	m.split(lo)
	m.split(hi)
	i := m.after(lo)
	for i < len(m.segs) && m.segs[i].lo < hi {
		m.removeAt(i)
	}
	return i
}

func (m *IntervalMap) assign(lo, hi, value int) {
	i := m.erase(lo, hi)
	m.insert(i, Seg{lo, hi, value})
	m.mergeAround(i, i+1)
}

func (m *IntervalMap) add(lo, hi, delta int) {
	m.split(lo)
	m.split(hi)
	first := m.after(lo)
	i := first
	for i < len(m.segs) && m.segs[i].lo < hi {
		m.segs[i].value += delta
		i++
	}
	m.mergeAround(first, i)
}

func (m *IntervalMap) get(x int) (int, bool) {
	i := m.after(x)
	if i < len(m.segs) && m.segs[i].lo <= x {
		return m.segs[i].value, true
	}
	return 0, false
}

func (m *IntervalMap) covered() int {
	n := 0
	for _, s := range m.segs {
		n += s.hi - s.lo
	}
	return n
}

func (m *IntervalMap) wellFormed() bool {
	for i := 1; i < len(m.segs); i++ {
		p, s := m.segs[i-1], m.segs[i]
		if p.hi > s.lo || s.lo >= s.hi || (p.hi == s.lo && p.value == s.value) {
			return false
		}
	}
	return true
}

type Rng struct{ state int }

func (r *Rng) next(n int) int {
	r.state = (r.state*1103515245 + 12345) % 2147483648
	return (r.state / 16) % n
}

func run(size, ops int, check bool, rng *Rng) *IntervalMap {
	m := &IntervalMap{}
	var plain []int
	if check {
		plain = make([]int, size)
		for i := range plain {
			plain[i] = -1
		}
	}
	bad := 0
	for k := 0; k < ops; k++ {
		lo := rng.next(size)
		narrow := size / 3000
		if check {
			narrow = size / 40
		}
		if k%211 == 0 {
			narrow = size / 16
		}
		width := 1 + rng.next(narrow)
		hi := lo + width
		if hi > size {
			hi = size
		}
		what := rng.next(10)
		v := rng.next(4)
		if what < 5 {
			m.assign(lo, hi, v)
		} else if what < 7 {
			m.erase(lo, hi)
		} else {
			m.add(lo, hi, v+1)
		}
		if check {
			for x := lo; x < hi; x++ {
				if what < 5 {
					plain[x] = v
				} else if what < 7 {
					plain[x] = -1
				} else if plain[x] >= 0 {
					plain[x] += v + 1
				}
			}
			if k%50 == 0 {
				for x := 0; x < size; x++ {
					got, ok := m.get(x)
					if !ok {
						got = -1
					}
					if got != plain[x] {
						bad++
					}
				}
				if !m.wellFormed() {
					bad++
				}
			}
		}
	}
	if check {
		fmt.Printf("checked against an array: %d differences\n", bad)
	}
	return m
}

func main() {
	rng := &Rng{7}
	small := run(2000, 20000, true, rng)
	fmt.Printf("small: %d segments, %d covered\n", len(small.segs), small.covered())
	big := run(50000000, 120000, false, rng)
	fmt.Printf("big: %d segments, %d covered, well formed %v\n", len(big.segs), big.covered(), big.wellFormed())
	weight := 0
	for _, s := range big.segs {
		weight = (weight + (s.hi-s.lo)*s.value) % 1000000007
	}
	fmt.Printf("weight %d\n", weight)
	hits, sum := 0, 0
	for i := 0; i < 300000; i++ {
		if v, ok := big.get(rng.next(50000000)); ok {
			hits++
			sum += v
		}
	}
	fmt.Printf("lookups: %d hits, values sum %d\n", hits, sum)
	hist := map[int]int{}
	for _, s := range big.segs {
		hist[s.value]++
	}
	vs := []int{}
	for v := range hist {
		vs = append(vs, v)
	}
	sort.Ints(vs)
	if len(vs) > 8 {
		vs = vs[:8]
	}
	for _, v := range vs {
		fmt.Printf("  value %d: %d segments\n", v, hist[v])
	}
}
