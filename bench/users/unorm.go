package main

import (
	"fmt"
	"strings"
)

type Rng struct{ s int }

func (r *Rng) below(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s >> 8) % n
}

const (
	sBase   = 0xAC00
	lBase   = 0x1100
	vBase   = 0x1161
	tBase   = 0x11A7
	lCount  = 19
	vCount  = 21
	tCount  = 28
	nCount  = vCount * tCount
	sCount  = lCount * nCount
	mark    = 0x300
	private = 0xE000
)

type pair struct{ a, b int }

type Table struct {
	decomp  map[int]pair
	compose map[pair]int
	classes map[int]int
}

func (t *Table) ccc(c int) int { return t.classes[c] }

func build(rng *Rng, precomposed int) *Table {
	t := &Table{map[int]pair{}, map[pair]int{}, map[int]int{}}
	classOf := []int{230, 220, 230, 202, 230, 216, 230, 220, 232, 230, 240, 230, 220, 230, 228, 230}
	for i, cc := range classOf {
		t.classes[mark+i] = cc
	}
	for i := 0; i < precomposed; i++ {
		var base int
		if i < precomposed*2/3 {
			base = 0x61 + rng.below(26)
		} else {
			base = private + rng.below(i)
		}
		m := mark + rng.below(len(classOf))
		p := pair{base, m}
		if _, ok := t.compose[p]; ok {
			continue
		}
		t.decomp[private+i] = p
		if i%17 != 16 {
			t.compose[p] = private + i
		}
	}
	return t
}

func (t *Table) decompose(c int, out []int) []int {
	if c >= sBase && c < sBase+sCount {
		s := c - sBase
		out = append(out, lBase+s/nCount, vBase+s%nCount/tCount)
		if s%tCount != 0 {
			out = append(out, tBase+s%tCount)
		}
		return out
	}
	if p, ok := t.decomp[c]; ok {
		out = t.decompose(p.a, out)
		return append(out, p.b)
	}
	return append(out, c)
}

func (t *Table) nfd(text []int) []int {
	var out []int
	for _, c := range text {
		out = t.decompose(c, out)
	}
	for i := 1; i < len(out); i++ {
		j := i
		cc := t.ccc(out[j])
		if cc == 0 {
			continue
		}
		for j > 0 && t.ccc(out[j-1]) > cc {
			out[j-1], out[j] = out[j], out[j-1]
			j--
		}
	}
	return out
}

func (t *Table) pair(a, b int) (int, bool) {
	if a >= lBase && a < lBase+lCount && b >= vBase && b < vBase+vCount {
		return sBase + ((a-lBase)*vCount+(b-vBase))*tCount, true
	}
	if a >= sBase && a < sBase+sCount && (a-sBase)%tCount == 0 && b > tBase && b < tBase+tCount {
		return a + (b - tBase), true
	}
	c, ok := t.compose[pair{a, b}]
	return c, ok
}

func (t *Table) nfc(text []int) []int {
	d := t.nfd(text)
	if len(d) == 0 {
		return d
	}
	out := []int{d[0]}
	starter := 0
	last := 256
	if t.ccc(d[0]) == 0 {
		last = 0
	}
	for _, c := range d[1:] {
		cc := t.ccc(c)
		if last < cc || last == 0 {
			if j, ok := t.pair(out[starter], c); ok {
				out[starter] = j
				continue
			}
		}
		if cc == 0 {
			starter = len(out)
		}
		last = cc
		out = append(out, c)
	}
	return out
}

func show(cs []int) string {
	parts := make([]string, len(cs))
	for i, c := range cs {
		parts[i] = fmt.Sprintf("%04X", c)
	}
	return strings.Join(parts, " ")
}

func toText(cs []int) string {
	rs := make([]rune, len(cs))
	for i, c := range cs {
		rs[i] = rune(c)
	}
	return string(rs)
}

func eq(a, b []int) bool {
	if len(a) != len(b) {
		return false
	}
	for i := range a {
		if a[i] != b[i] {
			return false
		}
	}
	return true
}

func main() {
	rng := &Rng{4242}
	table := build(rng, 600)
	fmt.Printf("table: %d decompositions, %d compositions\n", len(table.decomp), len(table.compose))
	names := []string{"changed by nfd", "changed by nfc", "nfc shorter"}
	stats := map[string]int{}
	p0, p1, p2 := 0, 0, 0
	digest := 0
	for k := 0; k < 30000; k++ {
		n := 8 + rng.below(40)
		cs := make([]int, 0, n)
		for i := 0; i < n; i++ {
			r := rng.below(100)
			var c int
			switch {
			case r < 30:
				c = 0x61 + rng.below(26)
			case r < 55:
				c = mark + rng.below(16)
			case r < 75:
				c = private + rng.below(600)
			case r < 85:
				c = sBase + rng.below(sCount)
			case r < 92:
				c = lBase + rng.below(lCount)
			case r < 97:
				c = vBase + rng.below(vCount)
			default:
				c = tBase + 1 + rng.below(tCount-1)
			}
			cs = append(cs, c)
		}
		text := toText(cs)
		var codes []int
		for _, r := range text {
			codes = append(codes, int(r))
		}
		d := table.nfd(codes)
		c := table.nfc(codes)
		if !eq(table.nfc(d), c) || !eq(table.nfd(c), d) || !eq(table.nfc(c), c) {
			panic("round trip")
		}
		if !eq(d, codes) {
			stats[names[0]]++
		}
		if !eq(c, codes) {
			stats[names[1]]++
		}
		if len(c) < len(codes) {
			stats[names[2]]++
		}
		p0 += len(codes)
		p1 += len(d)
		p2 += len(c)
		for _, x := range toText(c) {
			digest = (digest*31 + int(x)) % 1000000007
		}
		if k < 3 {
			fmt.Printf("in  %s\n", show(codes))
			fmt.Printf("nfd %s\n", show(d))
			fmt.Printf("nfc %s\n", show(c))
		}
	}
	for _, name := range names {
		fmt.Printf("%s: %d\n", name, stats[name])
	}
	fmt.Printf("code points: input %d, nfd %d, nfc %d; digest %d\n", p0, p1, p2, digest)
}
