package main

import (
	"bytes"
	"fmt"
	"os"
	"strconv"
)

const (
	minMatch     = 4
	lastLiterals = 5
	hashBits     = 14
)

type Rng struct{ s int }

func (r *Rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s / 65536) % n
}

func read32(d []byte, i int) int {
	return int(d[i]) | int(d[i+1])<<8 | int(d[i+2])<<16 | int(d[i+3])<<24
}

func putLength(out []byte, n int) []byte {
	for n >= 255 {
		out = append(out, 255)
		n -= 255
	}
	return append(out, byte(n))
}

func compress(d []byte) []byte {
	out := []byte{}
	table := make([]int, 1<<hashBits)
	for i := range table {
		table[i] = -1
	}
	n := len(d)
	anchor, i := 0, 0
	limit := n - lastLiterals - minMatch
	for i < limit {
		v := read32(d, i)
		h := (((v ^ (v >> 15)) * 40503) >> 12) & (1<<hashBits - 1)
		cand := table[h]
		table[h] = i
		if cand < 0 || i-cand > 65535 || read32(d, cand) != v {
			i++
			continue
		}
		l := minMatch
		for i+l < n-lastLiterals && d[cand+l] == d[i+l] {
			l++
		}
		lits := i - anchor
		out = append(out, byte(min(lits, 15)<<4|min(l-minMatch, 15)))
		if lits >= 15 {
			out = putLength(out, lits-15)
		}
		out = append(out, d[anchor:i]...)
		off := i - cand
		out = append(out, byte(off&255), byte(off>>8))
		if l-minMatch >= 15 {
			out = putLength(out, l-minMatch-15)
		}
		i += l
		anchor = i
	}
	lits := n - anchor
	out = append(out, byte(min(lits, 15)<<4))
	if lits >= 15 {
		out = putLength(out, lits-15)
	}
	return append(out, d[anchor:]...)
}

type Corrupt struct {
	at  int
	why string
}

func decompress(c []byte) ([]byte, *Corrupt) {
	out := []byte{}
	p := 0
	for p < len(c) {
		tok := int(c[p])
		p++
		lits := tok >> 4
		if lits == 15 {
			for {
				if p >= len(c) {
					return nil, &Corrupt{p, "literal length runs off the end"}
				}
				b := int(c[p])
				p++
				lits += b
				if b != 255 {
					break
				}
			}
		}
		if p+lits > len(c) {
			return nil, &Corrupt{p, "literals run off the end"}
		}
		out = append(out, c[p:p+lits]...)
		p += lits
		if p == len(c) {
			break
		}
		if p+2 > len(c) {
			return nil, &Corrupt{p, "offset cut short"}
		}
		off := int(c[p]) | int(c[p+1])<<8
		p += 2
		if off == 0 || off > len(out) {
			return nil, &Corrupt{p - 2, fmt.Sprintf("offset %d outside the %d bytes written", off, len(out))}
		}
		l := tok&15 + minMatch
		if tok&15 == 15 {
			for {
				if p >= len(c) {
					return nil, &Corrupt{p, "match length runs off the end"}
				}
				b := int(c[p])
				p++
				l += b
				if b != 255 {
					break
				}
			}
		}
		from := len(out) - off
		for k := 0; k < l; k++ {
			out = append(out, out[from+k])
		}
	}
	return out, nil
}

func wordsText(r *Rng, size int) []byte {
	vocab := []string{"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "lorem", "ipsum", "block", "stream", "offset", "literal", "match", "token", "zyl", "compress", "window", "entropy"}
	out := []byte{}
	for len(out) < size {
		w := vocab[r.next(len(vocab))]
		out = append(out, w...)
		if r.next(12) == 0 {
			out = append(out, 10)
		} else {
			out = append(out, 32)
		}
	}
	return out
}

func runs(r *Rng, size int) []byte {
	out := []byte{}
	for len(out) < size {
		b := r.next(4) * 60
		k := 1 + r.next(300)
		for j := 0; j < k; j++ {
			out = append(out, byte(b))
		}
	}
	return out
}

func ramp(size int) []byte {
	out := make([]byte, size)
	for i := range out {
		out[i] = byte((i*7 + i/251) & 255)
	}
	return out
}

func noise(r *Rng, size int) []byte {
	out := make([]byte, size)
	for i := range out {
		out[i] = byte(r.next(256))
	}
	return out
}

func fnv(d []byte) int {
	h := 2166136261
	for _, b := range d {
		h = ((h ^ int(b)) * 16777619) & 4294967295
	}
	return h
}

func verdict(c []byte) string {
	back, e := decompress(c)
	if e != nil {
		return fmt.Sprintf("corrupt at %d: %s", e.at, e.why)
	}
	return fmt.Sprintf("read %d bytes", len(back))
}

type input struct {
	name string
	d    []byte
}

func main() {
	scale := 400
	if len(os.Args) > 1 {
		if v, err := strconv.Atoi(os.Args[1]); err == nil {
			scale = v
		}
	}
	r := &Rng{2027}
	inputs := []input{}
	inputs = append(inputs, input{"words", wordsText(r, 30000*scale)})
	inputs = append(inputs, input{"runs", runs(r, 20000*scale)})
	inputs = append(inputs, input{"ramp", ramp(10000 * scale)})
	inputs = append(inputs, input{"noise", noise(r, 5000*scale)})
	inputs = append(inputs, input{"tiny", wordsText(r, 7)})
	inputs = append(inputs, input{"empty", []byte{}})
	totalIn, totalOut := 0, 0
	for _, in := range inputs {
		c := compress(in.d)
		back, e := decompress(c)
		if e != nil {
			fmt.Printf("%s: corrupt at %d: %s\n", in.name, e.at, e.why)
			continue
		}
		totalIn += len(in.d)
		totalOut += len(c)
		fmt.Printf("%s: %d -> %d bytes, fnv %08x, round trip %v\n", in.name, len(in.d), len(c), fnv(c), bytes.Equal(back, in.d))
	}
	fmt.Printf("total: %d -> %d\n", totalIn, totalOut)
	c := compress(inputs[0].d[0:2000])
	bad := append([]byte{}, c...)
	bad[len(c)/3] = 255
	bad[len(c)/3+1] = 255
	for _, t := range []input{{"cut at 1", c[0:1]}, {"cut in half", c[0 : len(c)/2]}, {"last byte cut", c[0 : len(c)-1]}, {"offset smashed", bad}} {
		fmt.Printf("%s: %s\n", t.name, verdict(t.d))
	}
}

func min(a, b int) int {
	if a < b {
		return a
	}
	return b
}
