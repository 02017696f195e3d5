package main

import (
	"bytes"
	"fmt"
	"hash/crc32"
	"strings"
)

const TOP = 1 << 24
const BITS = 11
const ONE = 1 << BITS
const SHIFT = 5

type encoder struct {
	low, span, cache, pending int
	out                       []byte
}

func newEncoder() *encoder { return &encoder{span: 0xFFFFFFFF, pending: 1} }

func (e *encoder) shiftLow() {
	if e.low < 0xFF000000 || e.low >= (1<<32) {
		carry := e.low >> 32
		temp := e.cache
		for {
			e.out = append(e.out, byte((temp+carry)&255))
			temp = 255
			e.pending--
			if e.pending == 0 {
				break
			}
		}
		e.cache = (e.low >> 24) & 255
	}
	e.pending++
	e.low = (e.low & 0x00FFFFFF) << 8
}

func (e *encoder) bit(p []int, i, bit int) {
	bound := (e.span >> BITS) * p[i]
	if bit == 0 {
		e.span = bound
		p[i] += (ONE - p[i]) >> SHIFT
	} else {
		e.low += bound
		e.span -= bound
		p[i] -= p[i] >> SHIFT
	}
	for e.span < TOP {
		e.span <<= 8
		e.shiftLow()
	}
}

func (e *encoder) finish() []byte {
	for i := 0; i < 5; i++ {
		e.shiftLow()
	}
	return e.out
}

type decoder struct {
	code, span int
	data       []byte
	pos        int
}

func (d *decoder) next() int {
	b := 0
	if d.pos < len(d.data) {
		b = int(d.data[d.pos])
	}
	d.pos++
	return b
}

func newDecoder(data []byte) *decoder {
	d := &decoder{span: 0xFFFFFFFF, data: data}
	for i := 0; i < 5; i++ {
		d.code = (d.code << 8) | d.next()
	}
	return d
}

func (d *decoder) bit(p []int, i int) int {
	bound := (d.span >> BITS) * p[i]
	bit := 0
	if d.code < bound {
		d.span = bound
		p[i] += (ONE - p[i]) >> SHIFT
	} else {
		d.code -= bound
		d.span -= bound
		p[i] -= p[i] >> SHIFT
		bit = 1
	}
	for d.span < TOP {
		d.span <<= 8
		d.code = ((d.code << 8) | d.next()) & 0xFFFFFFFF
	}
	return bit
}

type context interface {
	trees() int
	tree(prev int) int
	label() string
}

type order0 struct{}
type order1 struct{}

func (order0) trees() int        { return 1 }
func (order0) tree(prev int) int { return 0 }
func (order0) label() string     { return "order-0" }
func (order1) trees() int        { return 256 }
func (order1) tree(prev int) int { return prev }
func (order1) label() string     { return fmt.Sprintf("order-%d", 256/256) }

func newProbs(m context) []int {
	p := make([]int, m.trees()*256)
	for i := range p {
		p[i] = ONE / 2
	}
	return p
}

func compress(m context, data []byte) []byte {
	probs := newProbs(m)
	enc := newEncoder()
	prev := 0
	for _, b := range data {
		base := m.tree(prev) * 256
		node := 1
		for k := 0; k < 8; k++ {
			bit := (int(b) >> (7 - k)) & 1
			enc.bit(probs, base+node, bit)
			node = node*2 + bit
		}
		prev = int(b)
	}
	return enc.finish()
}

func decompress(m context, packed []byte, n int) []byte {
	probs := newProbs(m)
	dec := newDecoder(packed)
	out := []byte{}
	prev := 0
	for i := 0; i < n; i++ {
		base := m.tree(prev) * 256
		node := 1
		for k := 0; k < 8; k++ {
			node = node*2 + dec.bit(probs, base+node)
		}
		b := node - 256
		out = append(out, byte(b))
		prev = b
	}
	return out
}

func text(n int) []byte {
	words := []string{"the", "range", "coder", "keeps", "a", "low", "end", "and", "a", "span", "of", "bits", "carry", "moves", "into", "bytes", "already", "written"}
	x := 7
	parts := []string{}
	size := 0
	for size < n {
		x = (x*1103515245 + 12345) % 2147483648
		w := words[(x>>16)%len(words)]
		sep := " "
		if (x>>8)%11 == 0 {
			sep = ".\n"
		}
		parts = append(parts, w+sep)
		size += len(w) + len(sep)
	}
	return []byte(strings.Join(parts, ""))
}

func skewed(n int) []byte {
	x := 99
	out := []byte{}
	for i := 0; i < n; i++ {
		x = (x*1103515245 + 12345) % 2147483648
		r := (x >> 16) % 100
		v := (x >> 4) % 256
		if r < 70 {
			v = 0
		} else if r < 90 {
			v = 255
		}
		out = append(out, byte(v))
	}
	return out
}

func report(name string, m context, data []byte) {
	packed := compress(m, data)
	back := decompress(m, packed, len(data))
	bpb := 0.0
	if len(data) > 0 {
		bpb = 8.0 * float64(len(packed)) / float64(len(data))
	}
	rt := "FAILED"
	if bytes.Equal(back, data) {
		rt = "ok"
	}
	fmt.Printf("%s %s: %d -> %d bytes, %.3f bits/byte, crc %08x, round trip %s\n", name, m.label(), len(data), len(packed), bpb, crc32.ChecksumIEEE(packed), rt)
}

func main() {
	t := text(600000)
	s := skewed(300000)
	report("text", order0{}, t)
	report("text", order1{}, t)
	report("skewed", order0{}, s)
	report("skewed", order1{}, s)
	report("empty", order1{}, []byte{})
}
