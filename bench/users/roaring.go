package main

import (
	"fmt"
	"math/bits"
	"sort"
	"strings"
)

const (
	Sparse = iota
	Dense
	Runs
)

const words = 2048
const sparseMost = 4096

type Run struct{ start, len int }

type Container struct {
	kind  int
	vals  []int
	words []uint32
	n     int
	runs  []Run
}

func lowerBound(xs []int, x int) int {
	return sort.SearchInts(xs, x)
}

func denseOf(vals []int) []uint32 {
	w := make([]uint32, words)
	for _, v := range vals {
		w[v>>5] |= 1 << (v & 31)
	}
	return w
}

func (c *Container) getWords() []uint32 {
	switch c.kind {
	case Sparse:
		return denseOf(c.vals)
	case Dense:
		return c.words
	}
	w := make([]uint32, words)
	for _, r := range c.runs {
		for v := r.start; v <= r.start+r.len; v++ {
			w[v>>5] |= 1 << (v & 31)
		}
	}
	return w
}

func (c *Container) card() int {
	switch c.kind {
	case Sparse:
		return len(c.vals)
	case Dense:
		return c.n
	}
	n := 0
	for _, r := range c.runs {
		n += r.len + 1
	}
	return n
}

func (c *Container) has(lo int) bool {
	switch c.kind {
	case Sparse:
		i := lowerBound(c.vals, lo)
		return i < len(c.vals) && c.vals[i] == lo
	case Dense:
		return c.words[lo>>5]&(1<<(lo&31)) != 0
	}
	a, b := 0, len(c.runs)
	for a < b {
		m := (a + b) / 2
		if c.runs[m].start+c.runs[m].len < lo {
			a = m + 1
		} else {
			b = m
		}
	}
	return a < len(c.runs) && c.runs[a].start <= lo
}

func (c *Container) values(f func(int)) {
	switch c.kind {
	case Sparse:
		for _, v := range c.vals {
			f(v)
		}
	case Dense:
		for i, w := range c.words {
			if w != 0 {
				for bit := 0; bit < 32; bit++ {
					if w&(1<<bit) != 0 {
						f(i*32 + bit)
					}
				}
			}
		}
	default:
		for _, r := range c.runs {
			for v := r.start; v <= r.start+r.len; v++ {
				f(v)
			}
		}
	}
}

func (c *Container) bytes() int {
	switch c.kind {
	case Sparse:
		return 2 * len(c.vals)
	case Dense:
		return 4 * words
	}
	return 4 * len(c.runs)
}

func (c *Container) kindName() string {
	return [...]string{"array", "bitmap", "runs"}[c.kind]
}

func fromWords(w []uint32) *Container {
	n := 0
	for _, x := range w {
		n += bits.OnesCount32(x)
	}
	if n == 0 {
		return nil
	}
	d := &Container{kind: Dense, words: w, n: n}
	if n > sparseMost {
		return d
	}
	var vals []int
	d.values(func(v int) { vals = append(vals, v) })
	return &Container{kind: Sparse, vals: vals}
}

func optimise(c *Container) *Container {
	var runs []Run
	c.values(func(v int) {
		if len(runs) > 0 && runs[len(runs)-1].start+runs[len(runs)-1].len+1 == v {
			runs[len(runs)-1].len++
		} else {
			runs = append(runs, Run{v, 0})
		}
	})
	if 4*len(runs) < c.bytes() {
		return &Container{kind: Runs, runs: runs}
	}
	return c
}

func merge(a, b []int) []int {
	var out []int
	i, j := 0, 0
	for i < len(a) && j < len(b) {
		if a[i] < b[j] {
			out = append(out, a[i])
			i++
		} else if b[j] < a[i] {
			out = append(out, b[j])
			j++
		} else {
			out = append(out, a[i])
			i++
			j++
		}
	}
	out = append(out, a[i:]...)
	return append(out, b[j:]...)
}

func union(a, b *Container) *Container {
	if a.kind == Sparse && b.kind == Sparse && len(a.vals)+len(b.vals) <= sparseMost {
		return &Container{kind: Sparse, vals: merge(a.vals, b.vals)}
	}
	wa, wb := a.getWords(), b.getWords()
	w := make([]uint32, words)
	for i := range w {
		w[i] = wa[i] | wb[i]
	}
	if c := fromWords(w); c != nil {
		return c
	}
	return a
}

func inter(a, b *Container) *Container {
	if a.kind == Sparse {
		var kept []int
		for _, v := range a.vals {
			if b.has(v) {
				kept = append(kept, v)
			}
		}
		if len(kept) == 0 {
			return nil
		}
		return &Container{kind: Sparse, vals: kept}
	}
	if b.kind == Sparse {
		return inter(b, a)
	}
	wa, wb := a.getWords(), b.getWords()
	w := make([]uint32, words)
	for i := range w {
		w[i] = wa[i] & wb[i]
	}
	return fromWords(w)
}

type Roaring struct {
	keys  []int
	boxes map[int]*Container
}

func fromSorted(xs []int) *Roaring {
	r := &Roaring{boxes: map[int]*Container{}}
	for i := 0; i < len(xs); {
		hi := xs[i] >> 16
		j := i
		for j < len(xs) && xs[j]>>16 == hi {
			j++
		}
		lows := make([]int, 0, j-i)
		for _, x := range xs[i:j] {
			lows = append(lows, x&65535)
		}
		r.keys = append(r.keys, hi)
		if len(lows) > sparseMost {
			r.boxes[hi] = &Container{kind: Dense, words: denseOf(lows), n: len(lows)}
		} else {
			r.boxes[hi] = &Container{kind: Sparse, vals: lows}
		}
		i = j
	}
	return r
}

func (r *Roaring) optimised() *Roaring {
	o := &Roaring{keys: r.keys, boxes: map[int]*Container{}}
	for _, k := range r.keys {
		o.boxes[k] = optimise(r.boxes[k])
	}
	return o
}

func (r *Roaring) combine(o *Roaring, both bool) *Roaring {
	out := &Roaring{boxes: map[int]*Container{}}
	for _, k := range merge(r.keys, o.keys) {
		a, b := r.boxes[k], o.boxes[k]
		var got *Container
		if a != nil && b != nil {
			if both {
				got = inter(a, b)
			} else {
				got = union(a, b)
			}
		} else if !both {
			if a != nil {
				got = a
			} else {
				got = b
			}
		}
		if got != nil {
			out.keys = append(out.keys, k)
			out.boxes[k] = got
		}
	}
	return out
}

func (r *Roaring) has(x int) bool {
	c, ok := r.boxes[x>>16]
	return ok && c.has(x&65535)
}

func (r *Roaring) size() int {
	n := 0
	for _, c := range r.boxes {
		n += c.card()
	}
	return n
}

func (r *Roaring) forms() string {
	kinds := map[string]int{}
	size := 0
	for _, k := range r.keys {
		c := r.boxes[k]
		kinds[c.kindName()]++
		size += c.bytes()
	}
	var names []string
	for k := range kinds {
		names = append(names, k)
	}
	sort.Strings(names)
	var parts []string
	for _, k := range names {
		parts = append(parts, fmt.Sprintf("%d %s", kinds[k], k))
	}
	return fmt.Sprintf("%s; %d bytes", strings.Join(parts, ", "), size)
}

func (r *Roaring) agrees(other map[int]bool, probes []int) bool {
	if r.size() != len(other) {
		return false
	}
	for _, p := range probes {
		if r.has(p) != other[p] {
			return false
		}
	}
	return true
}

func digitSum(n int) int {
	s := 0
	for ; n > 0; n /= 10 {
		s += n % 10
	}
	return s
}

type Named struct {
	name string
	xs   []int
}

func main() {
	seed := 9001
	var randoms []int
	for i := 0; i < 200000; i++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		randoms = append(randoms, seed%4000000)
	}
	sort.Ints(randoms)
	var uniq []int
	for i, v := range randoms {
		if i == 0 || randoms[i-1] != v {
			uniq = append(uniq, v)
		}
	}
	var thirds, ranges, squares, digits []int
	for i := 0; i < 1000000; i++ {
		thirds = append(thirds, i*3)
	}
	for k := 0; k < 40; k++ {
		for j := 0; j < 30000; j++ {
			ranges = append(ranges, k*100000+j)
		}
	}
	for i := 0; i < 2000; i++ {
		squares = append(squares, i*i)
	}
	for i := 0; i < 3000000; i++ {
		if digitSum(i)%7 == 0 {
			digits = append(digits, i)
		}
	}
	sets := []Named{{"thirds", thirds}, {"random", uniq}, {"ranges", ranges}, {"squares", squares}, {"digits", digits}}
	var built []*Roaring
	for _, s := range sets {
		r := fromSorted(s.xs)
		o := r.optimised()
		fmt.Printf("%-8s %8d values in %2d containers: %s -> %s\n", s.name, o.size(), len(o.keys), r.forms(), o.forms())
		built = append(built, o)
	}
	probes := make([]int, 100000)
	for i := range probes {
		probes[i] = (i*7919 + 13) % 4200000
	}
	for i, s := range sets {
		if len(s.xs) < 300000 {
			plain := map[int]bool{}
			for _, x := range s.xs {
				plain[x] = true
			}
			fmt.Printf("%s agrees with a plain set: %v\n", s.name, built[i].agrees(plain, probes))
		}
	}
	for i := range built {
		for j := i + 1; j < len(built); j++ {
			u := built[i].combine(built[j], false)
			n := built[i].combine(built[j], true)
			fmt.Printf("%8s %-8s union %8d meet %7d  %s\n", sets[i].name, sets[j].name, u.size(), n.size(), n.forms())
		}
	}
	all3 := built[0].combine(built[2], true).combine(built[4], true)
	var shown []string
	for _, k := range all3.keys {
		all3.boxes[k].values(func(v int) {
			if len(shown) < 8 {
				shown = append(shown, fmt.Sprint(k<<16|v))
			}
		})
		if len(shown) == 8 {
			break
		}
	}
	fmt.Printf("thirds, ranges and digits share %d: [%s] ...\n", all3.size(), strings.Join(shown, ", "))
}
