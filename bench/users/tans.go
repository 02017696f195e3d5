package main

import (
	"fmt"
	"strings"
)

const TABLE_LOG = 11
const TABLE = 1 << TABLE_LOG

type BadStream struct{ why string }

const (
	Raw = iota
	Run
	Coded
)

type Block struct {
	kind      int
	data      []int
	sym, n    int
	counts    []int
	bits      []int
	nbits     int
}

func (b *Block) kindName() string {
	return [...]string{"raw", "run", "fse"}[b.kind]
}

func headerSize(counts []int) int {
	n := 0
	for _, c := range counts {
		if c < 128 {
			n++
		} else {
			n += 2
		}
	}
	return n
}

func (b *Block) size() int {
	switch b.kind {
	case Raw:
		return len(b.data) + 1
	case Run:
		return 6
	}
	return headerSize(b.counts) + 4 + (b.nbits+7)/8
}

func highBit(x int) int {
	n := 0
	for (x >> (n + 1)) > 0 {
		n++
	}
	return n
}

func normalize(freq []int, total int) []int {
	norm := make([]int, 256)
	sum, top := 0, 0
	for s := 0; s < 256; s++ {
		if freq[s] > 0 {
			norm[s] = freq[s] * TABLE / total
			if norm[s] < 1 {
				norm[s] = 1
			}
			sum += norm[s]
			if freq[s] > freq[top] {
				top = s
			}
		}
	}
	norm[top] += TABLE - sum
	return norm
}

func spread(norm []int) []int {
	table := make([]int, TABLE)
	step := (TABLE >> 1) + (TABLE >> 3) + 3
	pos := 0
	for s := 0; s < 256; s++ {
		for i := 0; i < norm[s]; i++ {
			table[pos] = s
			pos = (pos + step) & (TABLE - 1)
		}
	}
	return table
}

type Coder struct {
	norm, start, enc, decSym, decBits, decBase []int
}

func newCoder(norm []int) (*Coder, *BadStream) {
	sum := 0
	for _, c := range norm {
		sum += c
	}
	if sum != TABLE {
		return nil, &BadStream{fmt.Sprintf("counts sum to %d, not %d", sum, TABLE)}
	}
	table := spread(norm)
	start := make([]int, 256)
	acc := 0
	for s := 0; s < 256; s++ {
		start[s] = acc
		acc += norm[s]
	}
	seen := make([]int, 256)
	c := &Coder{norm: norm, start: start, enc: make([]int, TABLE), decSym: make([]int, TABLE),
		decBits: make([]int, TABLE), decBase: make([]int, TABLE)}
	for u, s := range table {
		k := seen[s]
		seen[s]++
		c.enc[start[s]+k] = TABLE + u
		x := norm[s] + k
		nb := TABLE_LOG - highBit(x)
		c.decSym[u] = s
		c.decBits[u] = nb
		c.decBase[u] = (x << nb) - TABLE
	}
	return c, nil
}

type BitWriter struct {
	out               []int
	acc, fill, total  int
}

func (w *BitWriter) put(value, n int) {
	w.acc |= value << w.fill
	w.fill += n
	w.total += n
	for w.fill >= 8 {
		w.out = append(w.out, w.acc&255)
		w.acc >>= 8
		w.fill -= 8
	}
}

func (w *BitWriter) done() []int {
	if w.fill > 0 {
		w.out = append(w.out, w.acc&255)
	}
	return w.out
}

func (c *Coder) encode(data []int) ([]int, int) {
	w := &BitWriter{}
	x := TABLE
	for i := len(data) - 1; i >= 0; i-- {
		s := data[i]
		f := c.norm[s]
		nb := 0
		for (x >> nb) >= 2*f {
			nb++
		}
		w.put(x&((1<<nb)-1), nb)
		x = c.enc[c.start[s]+(x>>nb)-f]
	}
	w.put(x-TABLE, TABLE_LOG)
	total := w.total
	return w.done(), total
}

type BitReader struct {
	buf []int
	pos int
}

func (r *BitReader) take(n int) (int, *BadStream) {
	if n > r.pos {
		return 0, &BadStream{fmt.Sprintf("stream ends %d bits early", n-r.pos)}
	}
	r.pos -= n
	v := 0
	for i := 0; i < n; i++ {
		p := r.pos + i
		v |= ((r.buf[p>>3] >> (p & 7)) & 1) << i
	}
	return v, nil
}

func (c *Coder) decode(bits []int, nbits, n int) ([]int, *BadStream) {
	r := &BitReader{bits, nbits}
	state, err := r.take(TABLE_LOG)
	if err != nil {
		return nil, err
	}
	var out []int
	for i := 0; i < n; i++ {
		out = append(out, c.decSym[state])
		v, err := r.take(c.decBits[state])
		if err != nil {
			return nil, err
		}
		state = c.decBase[state] + v
	}
	if r.pos != 0 || state != 0 {
		return nil, &BadStream{fmt.Sprintf("%d bits left over, end state %d", r.pos, state)}
	}
	return out, nil
}

func compress(data []int) (*Block, *BadStream) {
	freq := make([]int, 256)
	for _, b := range data {
		freq[b]++
	}
	var present []int
	for s := 0; s < 256; s++ {
		if freq[s] > 0 {
			present = append(present, s)
		}
	}
	if len(present) == 1 {
		return &Block{kind: Run, sym: present[0], n: len(data)}, nil
	}
	c, err := newCoder(normalize(freq, len(data)))
	if err != nil {
		return nil, err
	}
	bits, nbits := c.encode(data)
	b := &Block{kind: Coded, counts: c.norm, n: len(data), bits: bits, nbits: nbits}
	if b.size() >= len(data)+1 {
		return &Block{kind: Raw, data: data}, nil
	}
	return b, nil
}

func expand(b *Block) ([]int, *BadStream) {
	switch b.kind {
	case Raw:
		return b.data, nil
	case Run:
		out := make([]int, b.n)
		for i := range out {
			out[i] = b.sym
		}
		return out, nil
	}
	c, err := newCoder(b.counts)
	if err != nil {
		return nil, err
	}
	return c.decode(b.bits, b.nbits, b.n)
}

type Rng struct{ s int }

func (r *Rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s / 16) % n
}

func zipf(rng *Rng, n, alphabet, base int) []int {
	var cum []int
	acc := 0
	for k := 0; k < alphabet; k++ {
		acc += 100000 / (k + 1)
		cum = append(cum, acc)
	}
	out := make([]int, 0, n)
	for i := 0; i < n; i++ {
		r := rng.next(acc)
		lo, hi := 0, alphabet-1
		for lo < hi {
			mid := (lo + hi) / 2
			if cum[mid] > r {
				hi = mid
			} else {
				lo = mid + 1
			}
		}
		out = append(out, (base+lo*7)%256)
	}
	return out
}

func equal(a, b []int) bool {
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

type named struct {
	name string
	data []int
}

func main() {
	rng := &Rng{77}
	var blocks []named
	blocks = append(blocks, named{"zipf-40", zipf(rng, 1000000, 40, 32)})
	blocks = append(blocks, named{"zipf-200", zipf(rng, 700000, 200, 0)})
	run := make([]int, 50000)
	for i := range run {
		run[i] = 65
	}
	blocks = append(blocks, named{"run", run})
	uni := make([]int, 60000)
	for i := range uni {
		uni[i] = rng.next(256)
	}
	blocks = append(blocks, named{"uniform", uni})
	two := make([]int, 300000)
	for i := range two {
		if rng.next(100) < 93 {
			two[i] = 48
		} else {
			two[i] = 49
		}
	}
	blocks = append(blocks, named{"two", two})
	totalIn, totalOut := 0, 0
	for _, nb := range blocks {
		b, err := compress(nb.data)
		if err != nil {
			fmt.Printf("%s: %s\n", nb.name, err.why)
			continue
		}
		back, err := expand(b)
		if err != nil {
			fmt.Printf("%s: %s\n", nb.name, err.why)
			continue
		}
		if !equal(back, nb.data) {
			panic("round trip")
		}
		totalIn += len(nb.data)
		totalOut += b.size()
		milli := b.size() * 8000 / len(nb.data)
		fmt.Printf("%-9s %s %7d -> %7d bytes, %d.%03d bits a symbol\n", nb.name, b.kindName(), len(nb.data), b.size(), milli/1000, milli%1000)
	}
	fmt.Printf("total %d -> %d\n", totalIn, totalOut)
	sample, err := compress(blocks[0].data)
	if err != nil {
		return
	}
	if sample.kind == Coded {
		bad := append([]int(nil), sample.counts...)
		bad[32]++
		cases := []struct {
			name string
			b    *Block
		}{
			{"damaged counts", &Block{kind: Coded, counts: bad, n: sample.n, bits: sample.bits, nbits: sample.nbits}},
			{"one symbol too many", &Block{kind: Coded, counts: sample.counts, n: sample.n + 1, bits: sample.bits, nbits: sample.nbits}},
			{"stream cut short", &Block{kind: Coded, counts: sample.counts, n: sample.n, bits: sample.bits, nbits: sample.nbits - 9}},
		}
		for _, c := range cases {
			got, err := expand(c.b)
			if err != nil {
				fmt.Printf("%s: %s\n", c.name, err.why)
				continue
			}
			fmt.Printf("%s: decoded %d symbols\n", c.name, len(got))
		}
	}
	_ = strings.Join
}
