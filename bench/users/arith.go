package main

import (
	"fmt"
	"hash/crc32"
	"strings"
	"unicode/utf8"
)

type Model struct {
	freq, total []int
	nsym        int
}

func newModel(contexts, nsym int) *Model {
	m := &Model{freq: make([]int, contexts*nsym), total: make([]int, contexts), nsym: nsym}
	for i := range m.freq {
		m.freq[i] = 1
	}
	for i := range m.total {
		m.total[i] = nsym
	}
	return m
}

func (m *Model) update(ctx, s int) {
	base := ctx * m.nsym
	m.freq[base+s] += 32
	m.total[ctx] += 32
	if m.total[ctx] > 65536 {
		t := 0
		for k := 0; k < m.nsym; k++ {
			f := (m.freq[base+k] + 1) / 2
			m.freq[base+k] = f
			t += f
		}
		m.total[ctx] = t
	}
}

type BitWriter struct {
	out         []byte
	acc, nbits int
}

func (b *BitWriter) put(bit int) {
	b.acc = (b.acc << 1) | bit
	b.nbits++
	if b.nbits == 8 {
		b.out = append(b.out, byte(b.acc))
		b.acc = 0
		b.nbits = 0
	}
}

func (b *BitWriter) finish() []byte {
	for b.nbits != 0 {
		b.put(0)
	}
	return b.out
}

const half = 1 << 31
const quarter = 1 << 30

type Encoder struct {
	low, high, pending int
	bits               BitWriter
}

func (e *Encoder) emit(bit int) {
	e.bits.put(bit)
	for e.pending > 0 {
		e.bits.put(1 - bit)
		e.pending--
	}
}

func (e *Encoder) encode(lo, hi, total int) {
	rng := e.high - e.low + 1
	e.high = e.low + rng*hi/total - 1
	e.low = e.low + rng*lo/total
	for {
		if e.high < half {
			e.emit(0)
		} else if e.low >= half {
			e.emit(1)
			e.low -= half
			e.high -= half
		} else if e.low >= quarter && e.high < 3*quarter {
			e.pending++
			e.low -= quarter
			e.high -= quarter
		} else {
			break
		}
		e.low = 2 * e.low
		e.high = 2*e.high + 1
	}
}

func (e *Encoder) finish() []byte {
	e.pending++
	if e.low < quarter {
		e.emit(0)
	} else {
		e.emit(1)
	}
	return e.bits.finish()
}

func ctxs(order, nsym int) int {
	if order == 0 {
		return 1
	}
	return nsym
}

func encode(syms []int, nsym, order int) []byte {
	m := newModel(ctxs(order, nsym), nsym)
	e := &Encoder{low: 0, high: 2*half - 1}
	prev := 0
	for _, s := range syms {
		ctx := 0
		if order != 0 {
			ctx = prev
		}
		base := ctx * nsym
		lo := 0
		for k := 0; k < s; k++ {
			lo += m.freq[base+k]
		}
		e.encode(lo, lo+m.freq[base+s], m.total[ctx])
		m.update(ctx, s)
		prev = s
	}
	return e.finish()
}

func decode(data []byte, count, nsym, order int) []int {
	m := newModel(ctxs(order, nsym), nsym)
	pos, low, high, value := 0, 0, 2*half-1, 0
	nbits := len(data) * 8
	next := func() int {
		bit := 0
		if pos < nbits {
			bit = int(data[pos/8]>>(7-pos%8)) & 1
		}
		pos++
		return bit
	}
	for i := 0; i < 32; i++ {
		value = 2*value + next()
	}
	out := make([]int, 0, count)
	prev := 0
	for i := 0; i < count; i++ {
		ctx := 0
		if order != 0 {
			ctx = prev
		}
		base := ctx * nsym
		total := m.total[ctx]
		rng := high - low + 1
		target := ((value-low+1)*total - 1) / rng
		s, lo := 0, 0
		for lo+m.freq[base+s] <= target {
			lo += m.freq[base+s]
			s++
		}
		high = low + rng*(lo+m.freq[base+s])/total - 1
		low = low + rng*lo/total
		for {
			if high < half {
			} else if low >= half {
				low -= half
				high -= half
				value -= half
			} else if low >= quarter && high < 3*quarter {
				low -= quarter
				high -= quarter
				value -= quarter
			} else {
				break
			}
			low = 2 * low
			high = 2*high + 1
			value = 2*value + next()
		}
		m.update(ctx, s)
		out = append(out, s)
		prev = s
	}
	return out
}

type Rng struct{ state int }

func (r *Rng) next(n int) int {
	r.state = (r.state*1103515245 + 12345) % 2147483648
	return (r.state / 65536) % n
}

func main() {
	words := strings.Fields("the of and to in is that it was for on are as with his they at be this from have or by one had not but what all were when we there can an your which their said if do will each about how up out them then she many some so these would other into has more her two like him see time could no make than first been its who now people my made over did down only way find use may water long little very after words called just where most know")
	r := &Rng{11}
	var b strings.Builder
	n := 0
	for n < 2400000 {
		w := words[r.next(len(words))*r.next(len(words))/len(words)]
		if r.next(12) == 0 {
			w = strings.ToUpper(w[:1]) + w[1:]
		}
		b.WriteString(w)
		n += len(w) + 1
		k := r.next(20)
		if k == 0 {
			b.WriteString(". ")
		} else if k == 1 {
			b.WriteString(", ")
		} else {
			b.WriteString(" ")
		}
	}
	text := b.String()
	alphabet := map[rune]int{}
	syms := make([]int, 0, len(text))
	for _, c := range text {
		if _, ok := alphabet[c]; !ok {
			alphabet[c] = len(alphabet)
		}
		syms = append(syms, alphabet[c])
	}
	fmt.Printf("%d characters, %d symbols, crc %d\n", utf8.RuneCountInString(text), len(alphabet), crc32.ChecksumIEEE([]byte(text)))
	for _, order := range []int{0, 1} {
		coded := encode(syms, len(alphabet), order)
		back := decode(coded, len(syms), len(alphabet), order)
		same := len(back) == len(syms)
		for i := range back {
			if back[i] != syms[i] {
				same = false
				break
			}
		}
		bpc := float64(len(coded)*8) / float64(len(syms))
		fmt.Printf("order %d: %d bytes, %.4f bits per character, crc %d, round trip %v\n", order, len(coded), bpc, crc32.ChecksumIEEE(coded), same)
	}
}
