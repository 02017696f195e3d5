// A columnar store of run-length, dictionary and bit-packed columns: the twin of colstore.zyl.
package main

import (
	"fmt"
	"sort"
	"sync"
)

const PER_WORD = 60

type Packed struct {
	width, count int
	words        []int
}

func pack(values []int, width int) Packed {
	per := PER_WORD / width
	words := make([]int, (len(values)+per-1)/per)
	for i, v := range values {
		words[i/per] |= v << ((i % per) * width)
	}
	return Packed{width, len(values), words}
}

func (p Packed) get(i int) int {
	per := PER_WORD / p.width
	return (p.words[i/per] >> ((i % per) * p.width)) & ((1 << p.width) - 1)
}

func (p Packed) unpack() []int {
	per := PER_WORD / p.width
	mask := (1 << p.width) - 1
	out := make([]int, 0, p.count)
	for _, w := range p.words {
		word := w
		for k := 0; k < per; k++ {
			if len(out) == p.count {
				break
			}
			out = append(out, word&mask)
			word >>= p.width
		}
	}
	return out
}

func widthOf(top int) int {
	w := 1
	for (1 << w) <= top {
		w++
	}
	return w
}

type Column struct {
	kind    int // 0 runs, 1 dictionary, 2 bits
	values  []int
	lengths []int
	words   []string
	base    int
	packed  Packed
}

func (c *Column) bytes() int {
	switch c.kind {
	case 0:
		return len(c.values) * 16
	case 1:
		n := 0
		for _, s := range c.words {
			n += len([]rune(s)) + 8
		}
		return n + len(c.packed.words)*8
	}
	return len(c.packed.words)*8 + 8
}

func (c *Column) kindName() string {
	return []string{"runs", "dictionary", "bits"}[c.kind]
}

func (c *Column) describe() string {
	return fmt.Sprintf("%s of %d bytes", c.kindName(), c.bytes())
}

func runLength(values []int) *Column {
	var vs, ls []int
	for _, v := range values {
		if len(vs) > 0 && vs[len(vs)-1] == v {
			ls[len(ls)-1]++
		} else {
			vs = append(vs, v)
			ls = append(ls, 1)
		}
	}
	return &Column{kind: 0, values: vs, lengths: ls}
}

func bitPacked(values []int) *Column {
	lo, hi := values[0], values[0]
	for _, v := range values {
		if v < lo {
			lo = v
		}
		if v > hi {
			hi = v
		}
	}
	shifted := make([]int, len(values))
	for i, v := range values {
		shifted[i] = v - lo
	}
	return &Column{kind: 2, base: lo, packed: pack(shifted, widthOf(hi-lo))}
}

func encodeInts(values []int) *Column {
	runs := runLength(values)
	bits := bitPacked(values)
	if runs.bytes() < bits.bytes() {
		return runs
	}
	return bits
}

func encodeTexts(values []string) *Column {
	index := map[string]int{}
	var words []string
	codes := make([]int, 0, len(values))
	for _, v := range values {
		code, ok := index[v]
		if !ok {
			index[v] = len(words)
			words = append(words, v)
			code = len(words) - 1
		}
		codes = append(codes, code)
	}
	return &Column{kind: 1, words: words, packed: pack(codes, widthOf(len(words)))}
}

func (c *Column) ints() []int {
	switch c.kind {
	case 0:
		var out []int
		for i, v := range c.values {
			for k := 0; k < c.lengths[i]; k++ {
				out = append(out, v)
			}
		}
		return out
	case 2:
		out := c.packed.unpack()
		for i := range out {
			out[i] += c.base
		}
		return out
	}
	return c.packed.unpack()
}

func (c *Column) rowsEqual(want string) []bool {
	code := -1
	for i, w := range c.words {
		if w == want {
			code = i
			break
		}
	}
	out := make([]bool, c.packed.count)
	if code < 0 {
		return out
	}
	for i, v := range c.packed.unpack() {
		out[i] = v == code
	}
	return out
}

type Group struct{ region, product, qty, day, status *Column }

type Row struct {
	region                    string
	product, qty, day, status int
}

var REGIONS = []string{"north", "south", "east", "west", "central", "islands"}

type Rng struct{ seed int }

func (r *Rng) next(n int) int {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return (r.seed >> 8) % n
}

func rows(rng *Rng, n int) []Row {
	out := make([]Row, 0, n)
	day, status := 0, 0
	for i := 0; i < n; i++ {
		if rng.next(300) == 0 {
			day++
		}
		if rng.next(1000) == 0 {
			status = rng.next(4)
		}
		a := rng.next(3)
		b := rng.next(4)
		product := 1000 + rng.next(700)
		qty := 1 + rng.next(40)
		out = append(out, Row{REGIONS[a+b], product, qty, day, status})
	}
	return out
}

func column(rs []Row, f func(Row) int) []int {
	out := make([]int, len(rs))
	for i, r := range rs {
		out[i] = f(r)
	}
	return out
}

func encode(rs []Row) Group {
	regions := make([]string, len(rs))
	for i, r := range rs {
		regions[i] = r.region
	}
	return Group{encodeTexts(regions), encodeInts(column(rs, func(r Row) int { return r.product })),
		encodeInts(column(rs, func(r Row) int { return r.qty })), encodeInts(column(rs, func(r Row) int { return r.day })),
		encodeInts(column(rs, func(r Row) int { return r.status }))}
}

type Answer struct{ rows, qty, value int }

func scan(g Group, from, to int) Answer {
	north := g.region.rowsEqual("north")
	days := g.day.ints()
	status := g.status.ints()
	qty := g.qty.ints()
	product := g.product.ints()
	var a Answer
	for i := range north {
		if north[i] && status[i] == 0 && days[i] >= from && days[i] < to {
			a.rows++
			a.qty += qty[i]
			a.value += qty[i] * product[i]
		}
	}
	return a
}

func byRegion(g Group) map[string]int {
	out := map[string]int{}
	qty := g.qty.ints()
	for i := 0; i < g.region.packed.count; i++ {
		out[g.region.words[g.region.packed.get(i)]] += qty[i]
	}
	return out
}

func parMap[T any](n int, f func(i int) T) []T {
	out := make([]T, n)
	var wg sync.WaitGroup
	for i := 0; i < n; i++ {
		wg.Add(1)
		go func(i int) {
			defer wg.Done()
			out[i] = f(i)
		}(i)
	}
	wg.Wait()
	return out
}

func main() {
	rng := &Rng{11}
	table := rows(rng, 1500000)
	size := 8192
	var chunks [][]Row
	for i := 0; i*size < len(table); i++ {
		end := (i + 1) * size
		if end > len(table) {
			end = len(table)
		}
		chunks = append(chunks, table[i*size:end])
	}
	groups := parMap(len(chunks), func(i int) Group { return encode(chunks[i]) })
	kinds := map[string]int{}
	stored := 0
	for _, g := range groups {
		for _, col := range []*Column{g.region, g.product, g.qty, g.day, g.status} {
			kinds[col.kindName()]++
			stored += col.bytes()
		}
	}
	fmt.Printf("%d rows in %d groups: %d bytes encoded, %d plain\n", len(table), len(groups), stored, len(table)*40)
	keys := make([]string, 0)
	for k := range kinds {
		keys = append(keys, k)
	}
	sort.Strings(keys)
	for _, k := range keys {
		fmt.Printf("  %d columns as %s\n", kinds[k], k)
	}
	fmt.Printf("first group: %s, %s, %s\n", groups[0].region.describe(), groups[0].day.describe(), groups[0].qty.describe())
	for _, span := range [][2]int{{0, 100}, {250, 600}, {900, 1000}} {
		from, to := span[0], span[1]
		parts := parMap(len(groups), func(i int) Answer { return scan(groups[i], from, to) })
		var a, check Answer
		for _, p := range parts {
			a.rows += p.rows
			a.qty += p.qty
			a.value += p.value
		}
		for _, r := range table {
			if r.region == "north" && r.status == 0 && r.day >= from && r.day < to {
				check.rows++
				check.qty += r.qty
				check.value += r.qty * r.product
			}
		}
		fmt.Printf("days %d..%d: %d rows, quantity %d, value %d (plain rows agree: %v)\n", from, to, a.rows, a.qty, a.value, a == check)
	}
	totals := map[string]int{}
	for _, m := range parMap(len(groups), func(i int) map[string]int { return byRegion(groups[i]) }) {
		for k, v := range m {
			totals[k] += v
		}
	}
	keys = keys[:0]
	for k := range totals {
		keys = append(keys, k)
	}
	sort.Strings(keys)
	for _, k := range keys {
		fmt.Printf("  %-8s %8d\n", k, totals[k])
	}
}
